#include "worksheet/historywriter.h"

#include "base/datetimetext.h"
#include "base/passwordmask.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void RecentStatements::reset(int depth)
{
    m_depth = depth < 0 ? 0 : depth;
    m_entries.clear();
}

void RecentStatements::resize(int depth)
{
    m_depth = depth < 0 ? 0 : depth;
    const qsizetype keep = m_depth > 1 ? m_depth - 1 : 0;
    if (m_entries.size() > keep)
        m_entries.remove(0, m_entries.size() - keep);
}

bool RecentStatements::remember(const QString& statement)
{
    const qsizetype compared = m_depth > 1 ? m_depth - 1 : 0;
    if (m_entries.contains(statement))
        return false;
    if (compared == 0)
        return true;
    if (m_entries.size() == compared)
        m_entries.removeFirst();
    m_entries.append(statement);
    return true;
}

namespace history {

QByteArray formatRecord(const QDateTime& when, const QString& databaseLabel, const QString& statement)
{
    QString text = MaskPasswords(statement);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return (datetimetext::format(when) + QLatin1Char('|') + databaseLabel + QLatin1String(">>") + text
            + QLatin1String("##\r\n"))
        .toUtf8();
}

QString appendRecord(const QString& path, const QByteArray& record, bool createIfMissing)
{
    const QByteArray name = QFile::encodeName(path);
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC;
    if (createIfMissing)
        flags |= O_CREAT;
    const int fd = ::open(name.constData(), flags, 0600);
    auto failure = [&path](int code) {
        return QStringLiteral("Append to \"") + path + QStringLiteral("\" failed,message:")
            + QString::fromLocal8Bit(std::strerror(code));
    };
    if (fd < 0) {
        if (errno == ENOENT && !createIfMissing)
            return {};
        return failure(errno);
    }
    const char* data = record.constData();
    qsizetype left = record.size();
    // Where this record begins: every write of a file opened for appending lands at its end, so the
    // offset after the first write, less what it wrote, is the record's first byte.
    off_t start = -1;
    int code = 0;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            code = written < 0 ? errno : ENOSPC;
            break;
        }
        if (start < 0)
            start = ::lseek(fd, 0, SEEK_CUR) - written;
        data += written;
        left -= written;
    }
    QString error;
    if (code != 0) {
        error = failure(code);
        // A cut record without its "##" would swallow the next one appended: the file goes back to
        // its size before this record, unless another program appended after it meanwhile.
        struct stat info {};
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (start >= 0 && ::fstat(fd, &info) == 0 && info.st_size == end && ::ftruncate(fd, start) != 0)
            error += QStringLiteral(",the cut record stays:") + QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd);
    return error;
}

QString AddExecutedSQL(RecentStatements& recent, int sqlMax, const QString& path, const QString& databaseLabel,
                       const QString& statement, const QDateTime& when)
{
    if (recent.depth() != sqlMax)
        recent.resize(sqlMax);
    if (sqlMax > 0 && !recent.remember(statement))
        return {};
    return appendRecord(path, formatRecord(when, databaseLabel, statement), sqlMax > 0);
}

} // namespace history
