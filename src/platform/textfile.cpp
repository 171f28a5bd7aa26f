#include "platform/textfile.h"

#include <QFile>
#include <QSaveFile>

namespace platform {
namespace {

constexpr QFileDevice::Permissions kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QStringList splitLines(const QString& text)
{
    QStringList lines;
    const qsizetype n = text.size();
    const QChar* p = text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readText(const QString& path, QString& text, QString* error, LegacyCodePage fallback)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    text = decodeText(bytes, fallback);
    return true;
}

bool readLines(const QString& path, QStringList& lines, QString* error, LegacyCodePage fallback)
{
    QString text;
    if (!readText(path, text, error, fallback))
        return false;
    lines = splitLines(text);
    return true;
}

QByteArray joinCrLf(const QStringList& lines)
{
    QByteArray out;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    out.reserve(size);
    for (const QString& line : lines) {
        out.append(line.toUtf8());
        out.append("\r\n", 2);
    }
    return out;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, bool privateFile, QString* error)
{
    return writeFileAtomically(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, privateFile, error);
}

bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, bool privateFile,
                         QString* error)
{
    const bool existed = QFile::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    if (privateFile && !existed)
        file.setPermissions(kPrivate);
    if (!write(file)) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, bool privateFile, QString* error)
{
    return writeFileAtomically(path, joinCrLf(lines), privateFile, error);
}

bool appendToFile(const QString& path, const QByteArray& bytes, bool privateFile, QString* error)
{
    QFile file(path);
    const bool existed = file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        setError(error, file.errorString());
        return false;
    }
    if (privateFile && !existed)
        file.setPermissions(kPrivate);
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool createEmptyFile(const QString& path, bool privateFile, QString* error)
{
    QFile file(path);
    if (file.exists())
        return true;
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    if (privateFile)
        file.setPermissions(kPrivate);
    return true;
}

} // namespace platform
