#include "worksheet/recoverywriter.h"

#include "platform/textfile.h"

#include <QFile>

RecoveryWriter::RecoveryWriter(QObject* parent)
    : QObject(parent)
    , m_worker([this] { run(); })
{
}

RecoveryWriter::~RecoveryWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void RecoveryWriter::write(const QString& path, Content content)
{
    Content replaced;
    {
        std::lock_guard lock(m_mutex);
        replaced = std::exchange(m_pending[path], std::move(content));
    }
    m_wake.notify_one();
}

void RecoveryWriter::remove(const QString& path)
{
    Content dropped;
    std::lock_guard lock(m_mutex);
    if (auto it = m_pending.find(path); it != m_pending.end()) {
        dropped = std::move(*it);
        m_pending.erase(it);
    }
    // The worker renames its finished file into place; removing before that would not stick.
    if (path == m_inFlight)
        m_removeInFlight = true;
    else
        QFile::remove(path);
}

void RecoveryWriter::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_pending.isEmpty() && m_inFlight.isEmpty(); });
}

void RecoveryWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_pending.isEmpty(); });
        if (m_pending.isEmpty())
            return;
        auto next = m_pending.begin();
        const QString path = next.key();
        Content content = std::move(*next);
        m_pending.erase(next);
        m_inFlight = path;
        m_removeInFlight = false;
        lock.unlock();

        QString error;
        const bool ok = platform::writeFileAtomically(path, content, platform::FileMode::Private, &error);
        content = nullptr;

        lock.lock();
        const bool removed = m_removeInFlight;
        if (removed)
            QFile::remove(path);
        m_inFlight.clear();
        if (!ok && !removed)
            emit failed(path, error);
        m_idle.notify_all();
    }
}
