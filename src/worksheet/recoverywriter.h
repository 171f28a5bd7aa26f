#pragma once
// Writes recovery files on a worker thread, so that keeping a large text never holds up the window.
// Files are written one at a time, atomically and readable by the user only; a newer content for a
// file replaces one still waiting; removing a file whose write is under way removes it as soon as
// that write ends, so a closed sheet never leaves its file behind.
#include <QHash>
#include <QObject>
#include <QString>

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

    void write(const QString& path, Content content);
    void remove(const QString& path);
    // Blocks until every content handed over has been written.
    void waitForIdle();

signals:
    // Emitted from the worker; connect with a queued connection.
    void failed(const QString& path, const QString& error);

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QHash<QString, Content> m_pending;
    QString m_inFlight;
    bool m_removeInFlight = false;
    bool m_stopping = false;
    std::thread m_worker;
};
