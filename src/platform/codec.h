#pragma once
// The one place where bytes become text. Who wrote a file decides how: the program's own files
// (settings, recovery texts, history, logs) are always UTF-8, and a damaged byte in them is replaced,
// never taken as a reason to read the whole file in another code page; files from elsewhere
// (language tables, tnsnames, loaded scripts) may be in a legacy code page (Big5, GBK, through iconv)
// when they are not UTF-8.
#include <QByteArray>
#include <QString>

namespace platform {

enum class LegacyCodePage { Big5, Gbk };

enum class TextOrigin {
    // Written by this program: UTF-8, each malformed sequence becomes one U+FFFD.
    Own,
    // From elsewhere: UTF-8 when it is valid UTF-8, else the legacy code page when every byte of it is
    // valid there, else UTF-8 as for an own file.
    Foreign,
};

// Text and what it took to get it; a caller that cares about damage logs it and keeps the bytes.
struct DecodedText {
    QString text;
    qsizetype badBytes = 0;        // bytes replaced by U+FFFD
    qsizetype firstBadOffset = -1; // where the first of them is in the file
    bool legacy = false;           // decoded from the legacy code page

    bool damaged() const { return badBytes > 0; }
    // "3 byte(s) that are not UTF-8, the first at offset 17", for logs.
    QString damageText() const;
};

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray& bytes);

// Decodes bytes from the given legacy code page. Undecodable sequences become U+FFFD.
QString decodeLegacy(const QByteArray& bytes, LegacyCodePage page);

// Encodes text into the given legacy code page; characters it cannot hold become "?".
QByteArray encodeLegacy(const QString& text, LegacyCodePage page);

// Decodes a file's bytes as `origin` says; a leading UTF-8 byte-order mark is dropped. `page` is the
// legacy code page a foreign file may be in.
DecodedText decodeText(const QByteArray& bytes, TextOrigin origin, LegacyCodePage page = LegacyCodePage::Gbk);

} // namespace platform
