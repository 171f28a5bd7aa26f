#include "platform/codec.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

const char* iconvName(LegacyCodePage page)
{
    return page == LegacyCodePage::Big5 ? "CP950" : "CP936";
}

// Runs iconv over the whole input. When a sequence cannot be converted, `replacement` goes into the
// output, the input skips `skip` bytes and `*bad` counts it.
QByteArray convert(const char* to, const char* from, const QByteArray& input, const QByteArray& replacement,
                   size_t skip, qsizetype* bad = nullptr)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray out;
    out.reserve(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(sizeof buffer - outLeft));
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ or EINVAL: an invalid or truncated sequence.
            out.append(replacement);
            if (bad)
                ++*bad;
            const size_t step = std::min(skip, inLeft);
            in += step;
            inLeft -= step;
        }
    }
    iconv_close(cd);
    return out;
}

// Stateless, so each call stands alone; a U+FEFF that opens a run is text, not a byte-order mark.
constexpr auto kUtf8Flags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;

QString fromUtf16(const QByteArray& utf16)
{
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

// The length of the well-formed UTF-8 sequence at `at`, or, when there is none, minus the length of
// its maximal subpart (the longest start of a well-formed sequence, at least one byte), which is what
// one U+FFFD stands for.
qsizetype sequenceAt(QByteArrayView bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return at + i < bytes.size() ? uchar(bytes[at + i]) : 0u; };
    const uchar lead = byte(0);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return -1;
    }
    for (int i = 1; i < length; ++i) {
        const uchar c = byte(i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
            return -i;
    }
    return length;
}

// UTF-8 with every malformed sequence replaced: the runs between them are decoded as they are (a
// U+FEFF inside the text stays), each maximal subpart becomes one U+FFFD.
DecodedText decodeUtf8Replacing(QByteArrayView bytes, qsizetype offset)
{
    DecodedText out;
    QStringDecoder decoder(QStringDecoder::Utf8, kUtf8Flags);
    out.text.reserve(bytes.size());
    qsizetype run = 0;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (uchar(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const qsizetype length = sequenceAt(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        out.text += QString(decoder.decode(bytes.sliced(run, at - run)));
        out.text += QChar(QChar::ReplacementCharacter);
        if (out.firstBadOffset < 0)
            out.firstBadOffset = offset + at;
        out.badBytes += -length;
        at += -length;
        run = at;
    }
    out.text += QString(decoder.decode(bytes.sliced(run)));
    return out;
}

} // namespace

QString DecodedText::damageText() const
{
    return QStringLiteral("%1 byte(s) that are not UTF-8, the first at offset %2").arg(badBytes).arg(firstBadOffset);
}

bool isValidUtf8(const QByteArray& bytes)
{
    return QByteArrayView(bytes).isValidUtf8();
}

QString decodeLegacy(const QByteArray& bytes, LegacyCodePage page)
{
    return fromUtf16(convert("UTF-16LE", iconvName(page), bytes, QByteArray("\xfd\xff", 2), 1));
}

QByteArray encodeLegacy(const QString& text, LegacyCodePage page)
{
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return convert(iconvName(page), "UTF-16LE", utf16, QByteArray("?"), 2);
}

DecodedText decodeText(const QByteArray& bytes, TextOrigin origin, LegacyCodePage page)
{
    QByteArrayView view(bytes);
    qsizetype offset = 0;
    if (view.startsWith("\xef\xbb\xbf")) {
        view = view.sliced(3);
        offset = 3;
    }
    if (view.isValidUtf8()) {
        QStringDecoder decoder(QStringDecoder::Utf8, kUtf8Flags);
        return {QString(decoder.decode(view))};
    }
    // A byte-order mark says UTF-8 whatever follows.
    if (origin == TextOrigin::Foreign && offset == 0) {
        qsizetype bad = 0;
        const QByteArray utf16 = convert("UTF-16LE", iconvName(page), bytes, QByteArray("\xfd\xff", 2), 1, &bad);
        if (bad == 0) {
            DecodedText legacy{fromUtf16(utf16)};
            legacy.legacy = true;
            return legacy;
        }
    }
    return decodeUtf8Replacing(view, offset);
}

} // namespace platform
