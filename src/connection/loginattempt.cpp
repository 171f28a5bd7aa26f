/*
 * Opens and closes one session on a detached std::thread and hands the outcome back to the
 * LoginAttempt's own thread with a queued call. The Shared block is held both by the object and,
 * through its shared_ptr, by the thread, and it carries a mutex and the owner pointer. The
 * destructor and every new start clear the owner under that mutex, so the thread only posts to an
 * owner that is alive while it holds the lock. m_running turns true in start and false again in
 * deliver, which then emits finished.
 */
#include "connection/loginattempt.h"

#include "db/dberror.h"
#include "db/session.h"

#include <mutex>
#include <thread>

// The owner goes away under the lock, so the thread either posts to a living owner (whose
// destruction then drops the posted call) or sees that there is nobody left.
struct LoginAttempt::Shared {
    std::mutex lock;
    LoginAttempt* owner = nullptr;
};

LoginAttempt::LoginAttempt(QObject* parent)
    : QObject(parent)
{
}

LoginAttempt::~LoginAttempt()
{
    // m_shared is null until the first start, and then there is no thread to tell.
    if (m_shared) {
        std::lock_guard guard(m_shared->lock);
        m_shared->owner = nullptr;
    }
}

void LoginAttempt::start(const db::ConnectParams& params)
{
    // A second start while one runs is ignored, so each object has at most one thread that reports
    // to it.
    if (m_running)
        return;
    m_running = true;
    // Any earlier block forgets this object, so only the newest block can reach it.
    if (m_shared) {
        std::lock_guard guard(m_shared->lock);
        m_shared->owner = nullptr;
    }
    m_shared = std::make_shared<Shared>();
    m_shared->owner = this;
    // The thread holds its own shared_ptr and a copy of params, so it keeps working after the
    // object is gone.
    std::thread([shared = m_shared, params] {
        bool ok = false;
        QString error;
        db::ConnectParams record = params;
        try {
            db::Session session;
            session.setParams(params);
            session.open();
            // The record carries back the session's own user, password and server, which may
            // differ from what was typed.
            record.user = session.user();
            record.password = session.password();
            record.server = session.server();
            // The session is only a test: it is closed before the outcome is reported.
            session.close();
            ok = true;
        } catch (const db::Error& e) {
            error = e.message();
        } catch (const std::exception& e) {
            // Any other std::exception is reported as a failure with its what() text.
            error = QString::fromUtf8(e.what());
        }
        // The lock is held across the check and the post, so a destructor running now waits until
        // the call is queued.
        std::lock_guard guard(shared->lock);
        if (LoginAttempt* owner = shared->owner)
            QMetaObject::invokeMethod(
                owner, [owner, ok, error, record] { owner->deliver(ok, error, record); }, Qt::QueuedConnection);
    }).detach();
}

void LoginAttempt::deliver(bool ok, const QString& error, const db::ConnectParams& record)
{
    // Cleared before the signal, so a slot may start the attempt again at once.
    m_running = false;
    emit finished(ok, error, record);
}
