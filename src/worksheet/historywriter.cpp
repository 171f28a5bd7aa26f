/*
 * Writes the executed-SQL history: AddExecutedSQL brings the worksheet's RecentStatements in line
 * with SQLMAX and asks it whether the statement is a recent repeat. It then formats the record and
 * appends it. Formatting masks passwords and turns every line break into CR LF before the UTF-8
 * bytes are appended in one call.
 */
#include "worksheet/historywriter.h"

#include "base/datetimetext.h"
#include "base/passwordmask.h"
#include "platform/textfile.h"

#include <QFile>
#include <cerrno>
#include <cstring>

void RecentStatements::reset(int depth)
{
    m_depth = depth < 0 ? 0 : depth;
    m_entries.clear();
}

void RecentStatements::resize(int depth)
{
    m_depth = depth < 0 ? 0 : depth;
    // Keeps the newest depth-1 entries by dropping from the front; e.g. depth 3 with five entries
    // removes the oldest three, leaving two.
    const qsizetype keep = m_depth > 1 ? m_depth - 1 : 0;
    if (m_entries.size() > keep)
        m_entries.remove(0, m_entries.size() - keep);
}

bool RecentStatements::remember(const QString& statement)
{
    const qsizetype compared = m_depth > 1 ? m_depth - 1 : 0;
    if (m_entries.contains(statement))
        return false;
    // With depth 0 or 1 nothing is stored, so every statement counts as new.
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
    // Line breaks become LF first so an existing CR LF is not doubled into CR CR LF by the last
    // replace.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return (datetimetext::format(when) + QLatin1Char('|') + databaseLabel + QLatin1String(">>") + text
            + QLatin1String("##\r\n"))
        .toUtf8();
}

QString appendRecord(const QString& path, const QByteArray& record, bool createIfMissing)
{
    // A cut record without its "##" would swallow the next one appended: the append leaves none.
    const int code = platform::appendWhole(QFile::encodeName(path), record, createIfMissing, platform::FileMode::Private);
    // A missing file with createIfMissing false is not an error: the record is dropped.
    if (code == 0 || (code == ENOENT && !createIfMissing))
        return {};
    return QStringLiteral("Append to \"") + path + QStringLiteral("\" failed,message:")
        + QString::fromLocal8Bit(std::strerror(code));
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
