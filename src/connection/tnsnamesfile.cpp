/*
 * Reads the net service names of a tnsnames.ora file. readNames checks the path and the size,
 * reads at most one byte past the limit and refuses bytes holding a zero. It then decodes the
 * bytes as foreign text, splits them into lines and hands the lines to namesIn. namesIn keeps,
 * from each line that starts with a name character, the trimmed text before its first "=".
 */
#include "connection/tnsnamesfile.h"

#include "base/ttools01.h"
#include "platform/codec.h"
#include "platform/textfile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Only ASCII letters, digits and "_" count, so lines starting with "(", ")" or "#" are skipped, as
// are continuation lines of an entry.
bool startsName(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
}

} // namespace

QStringList TnsnamesFile::namesIn(const QStringList& lines)
{
    QStringList names;
    for (const QString& raw : lines) {
        const QString line = Ttools01::TrimText(raw);
        if (line.isEmpty() || !startsName(line.front()))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // "ORCL = (DESCRIPTION" gives "ORCL"; a line without "=" gives its whole trimmed text.
        const QString name = Ttools01::TrimText(equals >= 0 ? line.left(equals) : line);
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

TnsnamesFile::Result TnsnamesFile::readNames(const QString& path)
{
    Result result;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        result.status = Status::Missing;
        return result;
    }
    // A directory is not size-checked here: it goes on to Unreadable with "not a file".
    if (info.isFile() && info.size() > kMaxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.status = Status::Unreadable;
        result.error = info.isFile() ? file.errorString() : QStringLiteral("not a file");
        return result;
    }
    // A file that grew since it was looked at is still read no further than the limit.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.size() > kMaxBytes) {
        result.status = Status::TooLarge;
        return result;
    }
    if (bytes.contains('\0')) {
        result.status = Status::Binary;
        return result;
    }
    result.status = Status::Read;
    result.names = namesIn(platform::splitLines(platform::decodeText(bytes, platform::TextOrigin::Foreign).text));
    return result;
}
