// Password masking over arbitrary statements never crashes, and the word after IDENTIFIED BY in
// "<prefix> identified<gap>by<gap><word> <suffix>" never survives into the masked copy, where a gap is a
// blank, a comment or both.
#include "fuzzcheck.h"

#include "base/passwordmask.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char kWordChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kWordCharCount = sizeof kWordChars - 1;
constexpr const char* kGaps[] = {" ", "/* c */", " -- c\n", "/**/", "\n/*x*/ "};
constexpr size_t kGapCount = sizeof kGaps / sizeof kGaps[0];

bool mentionsIdentified(const QString& text)
{
    return text.contains(QLatin1String("identified"), Qt::CaseInsensitive);
}

} // namespace

// Input: byte 0 gives the word's length (1..16) and where the rest is cut into prefix and suffix,
// the next bytes pick the word's characters, the rest is UTF-8 text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MaskPasswords(fuzzText(data, size));
    if (size < 2)
        return 0;

    const size_t length = 1 + (data[0] & 15);
    if (size < 1 + length)
        return 0;
    QString word;
    for (size_t i = 0; i < length; ++i)
        word += QLatin1Char(kWordChars[data[1 + i] % kWordCharCount]);
    const QString rest = fuzzText(data + 1 + length, size - 1 - length);
    // Cut between whole characters: the statements the program masks are well-formed text.
    qsizetype cut = rest.size() * (data[0] >> 4) / 15;
    if (cut > 0 && cut < rest.size() && rest.at(cut).isLowSurrogate())
        ++cut;
    const QString prefix = rest.left(cut);
    const QString suffix = rest.mid(cut);

    // The gaps come from the input's length, so every input size tries another pair.
    const QString clause = QLatin1String(" identified") + QLatin1String(kGaps[size % kGapCount])
        + QLatin1String("by") + QLatin1String(kGaps[(size / kGapCount) % kGapCount]);
    const QString statement = prefix + clause + word + QLatin1Char(' ') + suffix;
    const QString masked = MaskPasswords(statement);
    // Another IDENTIFIED BY in the prefix may take ours as its password; "values" is the keyword of
    // IDENTIFIED BY VALUES, not a password.
    if (mentionsIdentified(prefix) || mentionsIdentified(suffix)
        || word.compare(QLatin1String("values"), Qt::CaseInsensitive) == 0)
        return 0;
    // The word cannot reach across the blanks around it, so the masked copy holds at least one
    // occurrence fewer: the password itself. (The word may also occur in the prefix, the suffix or
    // in "identified by".)
    FUZZ_CHECK(masked.count(word) < statement.count(word));
    FUZZ_CHECK(masked.contains(clause + QLatin1String("***")));
    return 0;
}
