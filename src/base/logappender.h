#pragma once
// Appends records to log files on a worker thread, in the order they are handed over, so that
// logging a long batch never waits for the disk on the window's thread. Records for one file that
// come within a moment of each other go in one append; files are opened for appending (O_APPEND)
// and created readable by the user only. Failed appends are kept until the caller's thread takes
// them, since the error log belongs to that thread.
//
//   LogAppender& logs = LogAppender::activityLogs();
//   logs.append(path, entry.toUtf8());          // returns at once
//   for (const LogAppender::Failure& f : logs.takeFailures())
//       TSQLD01::AddErrorLog(...);               // on the window's thread
#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class LogAppender {
public:
    struct Failure {
        QString path;
        QString error;
    };

    LogAppender();
    // Appends what still waits, then stops the worker.
    ~LogAppender();
    LogAppender(const LogAppender&) = delete;
    LogAppender& operator=(const LogAppender&) = delete;

    void append(const QString& path, QByteArray bytes);
    // Blocks until everything handed over has been appended (or has failed).
    void waitForIdle();
    // The appends that failed since the last call, oldest first.
    QList<Failure> takeFailures();

    // The one the worksheets' activity logs share.
    static LogAppender& activityLogs();

private:
    // Paths as the system names them: the worker uses nothing but system calls.
    struct Record {
        QByteArray path;
        QByteArray bytes;
    };
    struct Failed {
        QByteArray path;
        int code; // errno
    };
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // How long the worker gathers records after the first one comes before it appends them.
    static constexpr int GatherMs = 50;

    std::vector<Record> m_waiting;
    std::vector<Failed> m_failures;
    bool m_writing = false;
    int m_waiters = 0; // callers of waitForIdle, who want the records written now
    bool m_stopping = false;
    std::thread m_worker;
};
