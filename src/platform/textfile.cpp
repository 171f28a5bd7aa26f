/*
 * Reads whole files as bytes, decoded text or lines, and writes them either by replacing the whole
 * file through AtomicFile or by appending with raw system calls. readLines builds on readText,
 * which builds on readFile and decodeText. writeLines joins with joinCrLf and hands the bytes to
 * writeFileAtomically. Failures come back as false or an errno value, with a message in `error`
 * only when the caller passed one.
 */
#include "platform/textfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // Each CR or LF closes the line before it, and a CR directly followed by LF is one break. So
    // "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives "a", "" and "b".
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own, while a trailing break or empty text adds
    // nothing: "a\n" gives just "a".
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool readFile(const QString& path, QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, file.errorString());
        return false;
    }
    bytes = file.readAll();
    // readAll alone does not say whether reading stopped early, so the device's error is checked
    // after it.
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool readText(const QString& path, TextOrigin origin, DecodedText& text, QString* error, LegacyCodePage page)
{
    QByteArray bytes;
    if (!readFile(path, bytes, error))
        return false;
    text = decodeText(bytes, origin, page);
    return true;
}

bool readLines(const QString& path, TextOrigin origin, QStringList& lines, QString* error, LegacyCodePage page,
               DecodedText* damage)
{
    DecodedText text;
    if (!readText(path, origin, text, error, page))
        return false;
    lines = splitLines(text.text);
    // The text is cleared before the move, so the caller's report does not carry a second copy of
    // the whole file alongside the lines.
    if (damage) {
        text.text.clear();
        *damage = std::move(text);
    }
    return true;
}

QByteArray joinCrLf(const QStringList& lines)
{
    QByteArray out;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 2;
    // The reserve counts UTF-16 units plus two per break, a hint only; append grows the array when
    // the UTF-8 form is longer.
    out.reserve(size);
    for (const QString& line : lines) {
        out.append(line.toUtf8());
        out.append("\r\n", 2);
    }
    return out;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes, FileMode mode, QString* error)
{
    return writeFileAtomically(
        path, [&bytes](QIODevice& file) { return file.write(bytes) == bytes.size(); }, mode, error);
}

bool writeFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, FileMode mode,
                         QString* error)
{
    AtomicFile file(path, mode);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    // A content that gives up with no failure of the file's own still must not replace the file.
    if (!write(file)) {
        // file.failed() tells a device error from a callback that returned false on its own. In
        // both cases the pending write is cancelled and commit is never reached.
        setError(error, path + QStringLiteral(": ")
                     + (file.failed() ? file.errorString() : QStringLiteral("the content could not be written")));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

bool writeLines(const QString& path, const QStringList& lines, FileMode mode, QString* error)
{
    return writeFileAtomically(path, joinCrLf(lines), mode, error);
}

int appendWhole(const QByteArray& encodedPath, const QByteArray& bytes, bool create, FileMode mode)
{
    // O_CREAT is added only when `create`, so otherwise a missing file fails in open and its errno
    // is returned.
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    if (create)
        flags |= O_CREAT;
    const int fd = ::open(encodedPath.constData(), flags, mode == FileMode::Private ? 0600 : 0666);
    if (fd < 0)
        return errno;
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    off_t start = -1;
    int code = 0;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A write that returns zero bytes is taken as a full disk (ENOSPC), since retrying it
        // could loop forever.
        if (written <= 0) {
            code = written < 0 ? errno : ENOSPC;
            break;
        }
        // Every write of a file opened for appending lands at its end: the offset after the first one,
        // less what it wrote, is where these bytes begin.
        if (start < 0)
            start = ::lseek(fd, 0, SEEK_CUR) - written;
        data += written;
        left -= written;
    }
    struct stat info {};
    // Truncation runs only when some bytes went in and the file still ends at this descriptor's
    // offset, that is, nothing was appended after them; otherwise the partial bytes stay.
    if (code != 0 && start >= 0 && ::fstat(fd, &info) == 0 && info.st_size == ::lseek(fd, 0, SEEK_CUR)) {
        // The append is reported failed either way; nothing more can be done if this fails too.
        const int truncated = ::ftruncate(fd, start);
        (void)truncated;
    }
    ::close(fd);
    return code;
}

bool appendToFile(const QString& path, const QByteArray& bytes, FileMode mode, QString* error)
{
    if (const int code = appendWhole(QFile::encodeName(path), bytes, true, mode)) {
        setError(error, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code)));
        return false;
    }
    return true;
}

bool createEmptyFile(const QString& path, FileMode mode, QString* error)
{
    QFile file(path);
    if (file.exists())
        return true;
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    if (mode == FileMode::Private)
        file.setPermissions(kPrivate);
    return true;
}

} // namespace platform
