#pragma once
// Runs database work of one worksheet on a worker thread, one piece of work at a time, so the window
// keeps answering while the server works. The worker owns the session for the duration: callers start
// nothing else on it until `done` has run. Cancel breaks the running statement through the session,
// repeating the request until the work ends, so a break that arrives between two statements is not lost.
//
//   runner.setSession(&session);
//   runner.start([&] { query.open(); },            // on the worker
//                [&] { grid.setDataset(&query); }); // afterwards, on the runner's thread
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <thread>

namespace db {
class Session;
}

class StatementRunner : public QObject {
    Q_OBJECT
public:
    explicit StatementRunner(QObject* parent = nullptr);
    // Breaks and waits for running work; its `done` is not called.
    ~StatementRunner() override;

    void setSession(db::Session* session) { m_session = session; }
    db::Session* session() const { return m_session; }

    bool isBusy() const { return m_busy; }
    // Whether Cancel was pressed during the running work; the worker may ask.
    bool cancelRequested() const { return m_cancelling; }
    // Milliseconds since the running work started.
    qint64 elapsed() const { return m_busy ? m_clock.elapsed() : 0; }

    // Runs `work` on the worker thread and `done` on this object's thread afterwards. Refused (false)
    // while other work runs.
    bool start(std::function<void()> work, std::function<void()> done);
    // Runs `fn` on this object's thread soon; callable from the worker. Dropped if the runner is gone.
    void post(std::function<void()> fn);
    void cancel();
    // Blocks until running work has ended and its `done` has run.
    void wait();

signals:
    void busyChanged(bool busy);

private:
    void finish();

    db::Session* m_session = nullptr;
    std::thread m_thread;
    std::function<void()> m_done;
    QElapsedTimer m_clock;
    QTimer m_cancelRepeat;
    std::atomic<bool> m_workEnded = true;
    bool m_busy = false;
    std::atomic<bool> m_cancelling = false;
};
