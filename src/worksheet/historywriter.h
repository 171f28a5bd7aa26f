#pragma once
// The executed-SQL history: every statement a worksheet runs successfully becomes one record
// appended to a text file shared by all worksheets and all running copies of the program. A small
// per-worksheet memory keeps a statement that is run again and again from being written each time.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// The statements a worksheet wrote last, oldest first. A depth of SQLMAX compares a new statement
// against SQLMAX-1 of them; depths 0 and 1 compare against nothing.
class RecentStatements {
public:
    explicit RecentStatements(int depth = 0) { reset(depth); }

    // Empty, with `depth` places.
    void reset(int depth);
    // Follows a changed depth at once, keeping the newest entries that still fit, so raising
    // SQLMAX never silences a worksheet whose list was made smaller.
    void resize(int depth);
    int depth() const { return m_depth; }
    const QStringList& entries() const { return m_entries; }

    // False when `statement` equals one of the compared entries (exactly, letter case and blanks
    // included); otherwise it becomes the newest entry and the oldest may drop out.
    bool remember(const QString& statement);

private:
    int m_depth = 0;
    QStringList m_entries;
};

namespace history {

// One record: "yyyy-MM-dd hh:mm:ss|label>>statement##" and CR LF, as UTF-8. Passwords in the
// statement are masked and its line breaks become CR LF, so the file keeps one shape.
QByteArray formatRecord(const QDateTime& when, const QString& databaseLabel, const QString& statement);

// Appends `record` with a single write on a file opened for appending, so records of programs that
// append at the same moment never mix. A missing file is created readable by the user only when
// `createIfMissing`; otherwise nothing is written. A write that fails part way (a full disk) is taken
// back, so the file keeps only whole records. Returns the error text, empty on success.
QString appendRecord(const QString& path, const QByteArray& record, bool createIfMissing);

// Records one executed statement (or "Commit", "Rollback") as the worksheets do after a success.
// With SQLMAX above 0 a repeat of a recent statement is skipped and a missing file is created;
// with SQLMAX 0 every statement is appended, but only to a file that exists. Returns the error
// text of a failed write (for the error log), empty otherwise.
QString AddExecutedSQL(RecentStatements& recent, int sqlMax, const QString& path, const QString& databaseLabel,
                       const QString& statement, const QDateTime& when = QDateTime::currentDateTime());

} // namespace history
