// The field splitters over arbitrary text, separators and field counts: the count stays within
// -1..n+1, a split fills n+2 slots, and a plain untrimmed split gives the text back when its
// fields are joined again.
#include "fuzzcheck.h"

#include "base/ttools01.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Mirrors the splitters' own cap on the number of fields.
constexpr int kMaxFields = 60000;

using Splitter = int (*)(const QString&, const QString&, bool, int, QStringList&);

void checkShape(Splitter split, const QString& text, const QString& separator, bool trim, int n)
{
    const QStringList untouched{QStringLiteral("untouched")};
    QStringList result = untouched;
    const int count = split(text, separator, trim, n, result);
    if (text.isEmpty()) {
        FUZZ_CHECK(count == 0 && result == untouched);
        return;
    }
    if (n < 0) {
        // A failure leaves only its reason in slot 0.
        FUZZ_CHECK(count == -1 && result.size() == 1 && !result.at(0).isEmpty());
        return;
    }
    FUZZ_CHECK(count >= 0 && count <= n + 1);
    FUZZ_CHECK(result.size() == std::min(n, kMaxFields) + 2);
    FUZZ_CHECK(result.at(0).isEmpty());
    for (qsizetype i = count + 1; i < result.size(); ++i)
        FUZZ_CHECK(result.at(i).isEmpty());
}

void checkPlainJoin(const QString& text, const QString& separator, int n)
{
    if (text.isEmpty() || n < 0)
        return;
    QStringList result;
    const int count = Ttools01::SplitFields(text, separator, false, n, result);
    // A trailing empty field is not counted, so the text may end with one more separator.
    const QString joined = result.mid(1, count).join(separator);
    FUZZ_CHECK(text == joined || text == joined + separator);
}

} // namespace

// Input: byte 0 is the field count (signed, so failures are reached too); byte 1 holds the trim
// flag, the separator's length in characters and, with count 127, whether the count goes past
// the cap; the rest is UTF-8 text whose first characters are the separator.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    int n = static_cast<int8_t>(data[0]);
    const bool trim = data[1] & 1;
    const qsizetype separatorLength = (data[1] >> 1) & 3;
    // Counts past the cap cost a 60000-slot result per call, so only one count reaches them.
    if ((data[1] & 0xC0) == 0xC0 && n == 127)
        n = 1000000;
    const QString all = fuzzText(data + 2, size - 2);
    const QString separator = all.left(separatorLength);
    const QString text = all.mid(separator.size());

    checkShape(&Ttools01::SplitFields, text, separator, trim, n);
    checkShape(&Ttools01::SplitQuotedFields, text, separator, trim, n);
    checkPlainJoin(text, separator, n);
    return 0;
}
