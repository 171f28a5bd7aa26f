#pragma once
// Writes recovery files on a worker thread, so that keeping a large text never holds up the window.
// Files are written one at a time, atomically and readable by the user only; a newer content for a
// file replaces one still waiting; removing a file whose write is under way removes it as soon as
// that write ends, so a closed sheet never leaves its file behind. A file kept by an earlier run can
// become a sheet's file by renaming, and the files a new text takes over go once it is in place.
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

class QIODevice;

class RecoveryWriter : public QObject {
    Q_OBJECT
public:
    // Fills the file; runs on the worker, so it may read only what it owns or shares safely.
    using Content = std::function<bool(QIODevice&)>;

    explicit RecoveryWriter(QObject* parent = nullptr);
    // Writes what still waits, then stops the worker.
    ~RecoveryWriter() override;

    // Writes `content` to `path`; once it is there the files `replaced` (texts it now holds) are removed.
    void write(const QString& path, Content content, const QStringList& replaced = {});
    // Renames the file `from` to `path`, replacing what is there.
    void adopt(const QString& path, const QString& from);
    // Removes `path` and the files a waiting or running job for it would have taken over.
    void remove(const QString& path);
    // Blocks until every content handed over has been written.
    void waitForIdle();

signals:
    // Emitted from the worker; connect with a queued connection.
    void failed(const QString& path, const QString& error);

private:
    // Either a content to write or a file to rename into place, and the files to remove afterwards.
    struct Job {
        Content content;
        QString from;
        QStringList replaced;
    };
    void queue(const QString& path, Job job);
    static bool runJob(const QString& path, const Job& job, QString* error);
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QHash<QString, Job> m_pending;
    QString m_inFlight;
    bool m_removeInFlight = false;
    bool m_stopping = false;
    std::thread m_worker;
};
