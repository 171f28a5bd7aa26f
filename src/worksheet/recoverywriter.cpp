#include "worksheet/recoverywriter.h"

#include "platform/textfile.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The files a job leaves behind when it is dropped: a renamed file stands for its own text.
QStringList filesOf(const QStringList& replaced, const QString& from)
{
    QStringList files = replaced;
    if (!from.isEmpty())
        files.append(from);
    return files;
}

void removeFiles(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::remove(path);
}

} // namespace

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

void RecoveryWriter::queue(const QString& path, Job job)
{
    Job replaced;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_pending.find(path); it != m_pending.end()) {
            // A newer text for the file holds whatever the waiting job would have taken over.
            job.replaced += filesOf(it->replaced, it->from);
            replaced = std::exchange(*it, std::move(job));
        } else {
            m_pending.insert(path, std::move(job));
        }
    }
    m_wake.notify_one();
}

void RecoveryWriter::write(const QString& path, Content content, const QStringList& replaced)
{
    queue(path, Job{std::move(content), QString(), replaced});
}

void RecoveryWriter::adopt(const QString& path, const QString& from)
{
    queue(path, Job{nullptr, from, {}});
}

void RecoveryWriter::remove(const QString& path)
{
    Job dropped;
    std::lock_guard lock(m_mutex);
    if (auto it = m_pending.find(path); it != m_pending.end()) {
        dropped = std::move(*it);
        m_pending.erase(it);
        removeFiles(filesOf(dropped.replaced, dropped.from));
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

bool RecoveryWriter::runJob(const QString& path, const Job& job, QString* error)
{
    if (job.content)
        return platform::writeFileAtomically(path, job.content, platform::FileMode::Private, error);
    // rename() replaces the target in one step, so the sheet always has one whole file.
    if (std::rename(QFile::encodeName(job.from).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    *error = QStringLiteral("Renaming \"") + job.from + QStringLiteral("\" failed,message:")
        + QString::fromLocal8Bit(std::strerror(errno));
    return false;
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
        Job job = std::move(*next);
        m_pending.erase(next);
        m_inFlight = path;
        m_removeInFlight = false;
        lock.unlock();

        QString error;
        const bool ok = runJob(path, job, &error);
        // The files taken over go only once their text is safe in the new one.
        if (ok)
            removeFiles(job.replaced);
        job.content = nullptr;

        lock.lock();
        const bool removed = m_removeInFlight;
        if (removed) {
            QFile::remove(path);
            if (!ok)
                removeFiles(filesOf(job.replaced, job.from));
        }
        m_inFlight.clear();
        if (!ok && !removed)
            emit failed(path, error);
        m_idle.notify_all();
    }
}
