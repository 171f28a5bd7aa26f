/*
 * Converts text to simplified Chinese through OpenCC's traditional-to-simplified configuration,
 * loaded at most once per process. Big5ToGbk returns pure-ASCII text without touching the library.
 * Otherwise it uses a function-local static T2sConverter, which opens its handle on the first call
 * and closes it at exit. When opening fails, every call returns its input unchanged.
 */
#include "app/chineseconvert.h"

#include <opencc/opencc.h>

namespace {

const char kT2sConfig[] = "/usr/share/opencc/t2s.json";

// Opened on first use and kept for the life of the process: loading the dictionaries is the
// expensive part, the conversion itself is cheap.
class T2sConverter {
public:
    T2sConverter() : m_handle(opencc_open(kT2sConfig)) {}
    ~T2sConverter()
    {
        if (isOpen())
            opencc_close(m_handle);
    }
    T2sConverter(const T2sConverter&) = delete;
    T2sConverter& operator=(const T2sConverter&) = delete;

    // A failed opencc_open gives (opencc_t)-1, not null, so that value is the sentinel the
    // destructor and Big5ToGbk test before using the handle.
    bool isOpen() const { return m_handle != reinterpret_cast<opencc_t>(-1); }

    QString convert(const QString& text) const
    {
        const QByteArray utf8 = text.toUtf8();
        char* converted = opencc_convert_utf8(m_handle, utf8.constData(), static_cast<size_t>(utf8.size()));
        // A null result means the conversion failed, and the original text is returned rather than
        // an empty string.
        if (!converted)
            return text;
        const QString result = QString::fromUtf8(converted);
        opencc_convert_utf8_free(converted);
        return result;
    }

private:
    opencc_t m_handle;
};

bool hasWideCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return true;
    }
    return false;
}

} // namespace

QString Big5ToGbk(const QString& text)
{
    if (!hasWideCharacter(text))
        return text;
    static const T2sConverter converter;
    return converter.isOpen() ? converter.convert(text) : text;
}
