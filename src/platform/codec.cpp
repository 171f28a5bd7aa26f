#include "platform/codec.h"

#include <QStringDecoder>
#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

const char* iconvName(LegacyCodePage page)
{
    return page == LegacyCodePage::Big5 ? "CP950" : "CP936";
}

// Runs iconv over the whole input. When a sequence cannot be converted, `onBad` writes a
// replacement into the output and the input skips `skip` bytes.
QByteArray convert(const char* to, const char* from, const QByteArray& input, const QByteArray& replacement,
                   size_t skip)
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
            const size_t step = std::min(skip, inLeft);
            in += step;
            inLeft -= step;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

bool isValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

QString decodeLegacy(const QByteArray& bytes, LegacyCodePage page)
{
    const QByteArray utf16 = convert("UTF-16LE", iconvName(page), bytes, QByteArray("\xfd\xff", 2), 1);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

QByteArray encodeLegacy(const QString& text, LegacyCodePage page)
{
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return convert(iconvName(page), "UTF-16LE", utf16, QByteArray("?"), 2);
}

QString decodeText(const QByteArray& bytes, LegacyCodePage fallback)
{
    if (isValidUtf8(bytes)) {
        QByteArrayView view(bytes);
        if (view.startsWith("\xef\xbb\xbf"))
            view = view.sliced(3);
        return QString::fromUtf8(view);
    }
    return decodeLegacy(bytes, fallback);
}

} // namespace platform
