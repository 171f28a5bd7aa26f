// The codec service over arbitrary bytes in both legacy code pages: decoding and encoding never
// fail, valid UTF-8 decodes as UTF-8 whoever wrote it, an own file is never read in a legacy code page,
// and ASCII passes through both code pages unchanged.
#include "fuzzcheck.h"

#include "platform/codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The bytes taken as UTF-16 code units, so lone and reversed surrogates reach the encoder.
QString rawUtf16(const QByteArray& bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(text.data(), bytes.constData(), static_cast<size_t>(text.size()) * 2);
    return text;
}

void checkPage(const QByteArray& bytes, platform::LegacyCodePage page)
{
    const QString decoded = platform::decodeLegacy(bytes, page);
    // Every byte yields a character or a replacement, so nothing is silently dropped as a whole.
    FUZZ_CHECK(bytes.isEmpty() == decoded.isEmpty());
    FUZZ_CHECK(decoded.size() <= bytes.size());

    const QByteArray encoded = platform::encodeLegacy(decoded, page);
    FUZZ_CHECK(decoded.isEmpty() == encoded.isEmpty());
    platform::encodeLegacy(rawUtf16(bytes), page);

    if (isAscii(bytes)) {
        FUZZ_CHECK(decoded == QString::fromLatin1(bytes));
        FUZZ_CHECK(encoded == bytes);
    }

    const platform::DecodedText own = platform::decodeText(bytes, platform::TextOrigin::Own, page);
    const platform::DecodedText foreign = platform::decodeText(bytes, platform::TextOrigin::Foreign, page);
    const QByteArray bom("\xef\xbb\xbf");
    const QByteArray body = bytes.startsWith(bom) ? bytes.mid(3) : bytes;
    FUZZ_CHECK(!own.legacy);
    if (platform::isValidUtf8(body)) {
        FUZZ_CHECK(!own.damaged() && !foreign.legacy && foreign.text == own.text);
        FUZZ_CHECK(own.text.toUtf8() == body);
    } else {
        FUZZ_CHECK(own.damaged() && own.badBytes <= body.size());
        FUZZ_CHECK(foreign.legacy ? foreign.text == decoded : foreign.text == own.text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkPage(bytes, platform::LegacyCodePage::Big5);
    checkPage(bytes, platform::LegacyCodePage::Gbk);
    return 0;
}
