#pragma once
// The one place where bytes become text: UTF-8 first, the legacy code pages (Big5, GBK) through
// iconv for files written by older Windows installations.
#include <QByteArray>
#include <QString>

namespace platform {

enum class LegacyCodePage { Big5, Gbk };

// True when the bytes are well-formed UTF-8.
bool isValidUtf8(const QByteArray& bytes);

// Decodes bytes from the given legacy code page. Undecodable sequences become U+FFFD.
QString decodeLegacy(const QByteArray& bytes, LegacyCodePage page);

// Encodes text into the given legacy code page; characters it cannot hold become "?".
QByteArray encodeLegacy(const QString& text, LegacyCodePage page);

// Decodes a file's bytes: UTF-8 (a leading byte-order mark is dropped) when the bytes are valid
// UTF-8, otherwise the legacy code page.
QString decodeText(const QByteArray& bytes, LegacyCodePage fallback = LegacyCodePage::Gbk);

} // namespace platform
