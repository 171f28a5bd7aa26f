/*
 * Keeps at most one worker thread: start launches it, the worker posts finish back to the runner's
 * thread when the work returns, and finish joins it and runs done. Cancel and the destructor both
 * break the work through the shared session. The busy flag is only touched on the runner's thread,
 * while the worker and the destructor meet on the atomic work-ended flag.
 */
#include "worksheet/statementrunner.h"

#include "db/session.h"

#include <QCoreApplication>
#include <chrono>

StatementRunner::StatementRunner(QObject* parent) : QObject(parent)
{
    // The repeated break fires every 100 ms; cancel starts it and finish stops it.
    m_cancelRepeat.setInterval(100);
    connect(&m_cancelRepeat, &QTimer::timeout, this, [this] {
        if (m_session)
            m_session->cancel();
    });
}

StatementRunner::~StatementRunner()
{
    if (!m_thread.joinable())
        return;
    // The break may reach the worker between two calls; keep asking until the work has ended.
    while (!m_workEnded) {
        if (m_session)
            m_session->cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_thread.join();
}

bool StatementRunner::start(std::function<void()> work, std::function<void()> done)
{
    if (m_busy)
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_busy = true;
    m_cancelling = false;
    // Clears a break left over from an earlier cancel, so it cannot stop the new work.
    if (m_session)
        m_session->resetCancel();
    m_done = std::move(done);
    m_clock.start();
    // Cleared before the thread exists, so the destructor waits for this work even if it ends at
    // once.
    m_workEnded = false;
    emit busyChanged(true);
    m_thread = std::thread([this, work = std::move(work)] {
        work();
        m_workEnded = true;
        QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
    });
    return true;
}

void StatementRunner::finish()
{
    if (m_thread.joinable())
        m_thread.join();
    m_cancelRepeat.stop();
    // Busy is cleared before done runs, so done may start the next piece of work.
    m_busy = false;
    m_cancelling = false;
    // Moved out and emptied first, so a start called from inside done can set its own done without
    // it being wiped afterwards.
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done();
    // When done started new work, busy is true again and no false signal is sent between the two
    // runs.
    if (!m_busy)
        emit busyChanged(false);
}

void StatementRunner::post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void StatementRunner::cancel()
{
    if (!m_busy || !m_session)
        return;
    m_cancelling = true;
    m_session->cancel();
    m_cancelRepeat.start();
}

void StatementRunner::wait()
{
    // Waiting for events lets the queued finish run; user input is held back, so no new command
    // starts meanwhile.
    while (m_busy)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents, 50);
}
