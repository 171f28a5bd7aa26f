#pragma once
// The logging half of the dictionary toolbox: the process error log, the worksheets' activity logs
// with their files, the log-file name patterns and the exit log.
#include "base/ttools01.h"

#include <QDateTime>
#include <QString>

// Where one worksheet's activity log goes. The worksheet owns the text and the current file name.
struct ActivityLogTarget {
    QString* log = nullptr;            // the worksheet's activity log text
    QString* currentLogFile = nullptr; // the file the log last went to (may be null)
    // How much of the log text its files hold (may be null: then each entry only brings itself).
    qsizetype* logWritten = nullptr;
    QString logFilePattern;            // the worksheet's logfilename setting
    QString autosave;                  // the worksheet's autosave setting ("0" = never write)
    QString databaseLabel;
    QString programFolder;             // with a trailing "/"
    QString hostName;
    QString osUserName;
    KeyDocument* settings = nullptr;   // receives files/lastlog
};

// A namespace, not a class: the data-dictionary half (src/dictionary) reopens it one floor up.
namespace TSQLD01 {

enum ActivityStatus { Success = 0, Fail = 1, Info = 2 };

// Appends "<date time>[window-tag]:message**" and CR LF to the process error log.
void AddErrorLog(const QString& window, const QString& tag, const QString& message);

// Appends an entry to the worksheet's activity log and, when the write-back flag is "1" and
// autosave is not "0", hands what its file lacks to be appended there off the caller's thread
// (WaitForActivityLogFiles waits for it). Returns the new activity log text.
QString AddActivityLog(ActivityLogTarget& worksheet, const QString& kind, const QString& statement, int status,
                       const QString& writeBack, const QString& info);
// Blocks until every activity log entry handed over is in its file; failures go to the error log.
void WaitForActivityLogFiles();

// Replaces ^A..^I (any letter case) by date, time, database label (made safe for a file name),
// host and user.
QString ExpandLogName(const QString& pattern, const QString& databaseLabel, const QString& hostName,
                      const QString& osUserName, const QDateTime& when = QDateTime::currentDateTime());

// The first word of a statement in upper case, after leading comments; for CREATE statements
// "CREATE--" + object type + "--" + object name (CREATE--PACKAGE BODY--PKG). Empty when the text holds
// no letter or only an unclosed comment.
QString GetStatementKeyword(const QString& text, const QString& lineComment, const QString& blockStart,
                            const QString& blockEnd);

} // namespace TSQLD01

// The process error log buffer: a single blank at start, entries appended, written at exit.
class ErrorLog {
public:
    static void reset();
    static const QString& text();
    static void append(const QString& entry);
    // True when the buffer holds nothing but blanks.
    static bool isBlank();
    // Appends the exit-log block to `path` when the buffer is not blank. Returns false with
    // `error` when the file cannot be written; true when written or nothing to write.
    static bool writeExitLog(const QString& path, QString* error, const QDateTime& when = QDateTime::currentDateTime());
};
