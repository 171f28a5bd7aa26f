#include "base/logappender.h"

#include "platform/textfile.h"

#include <QFile>

#include <chrono>
#include <cstring>
#include <iterator>

LogAppender::LogAppender()
    : m_worker([this] { run(); })
{
}

LogAppender::~LogAppender()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

LogAppender& LogAppender::activityLogs()
{
    static LogAppender appender;
    return appender;
}

void LogAppender::append(const QString& path, QByteArray bytes)
{
    bool wake;
    QByteArray name = QFile::encodeName(path);
    {
        std::lock_guard lock(m_mutex);
        // Only a worker that ran out of records sleeps; one still writing takes these next.
        wake = m_waiting.empty() && !m_writing;
        // A record for the file of the last one joins it here: the worker then frees one buffer a
        // burst, not one per record made on the caller's thread (each such free takes the caller's
        // heap lock from the other thread).
        if (!m_waiting.empty() && m_waiting.back().path == name)
            m_waiting.back().bytes += bytes;
        else
            m_waiting.push_back({std::move(name), std::move(bytes)});
    }
    if (wake)
        m_wake.notify_one();
}

void LogAppender::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    ++m_waiters;
    m_wake.notify_one();
    m_idle.wait(lock, [this] { return m_waiting.empty() && !m_writing; });
    --m_waiters;
}

QList<LogAppender::Failure> LogAppender::takeFailures()
{
    std::vector<Failed> failed;
    {
        std::lock_guard lock(m_mutex);
        failed = std::exchange(m_failures, {});
    }
    QList<Failure> failures;
    for (const Failed& f : failed)
        failures.append({QFile::decodeName(f.path), QString::fromLocal8Bit(std::strerror(f.code))});
    return failures;
}

void LogAppender::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        // Records come in bursts (a batch logs thousands a second): gathering them for a moment
        // makes one append of many instead of a wake-up and an append each.
        m_wake.wait_for(lock, std::chrono::milliseconds(GatherMs), [this] { return m_stopping || m_waiters > 0; });
        std::vector<Record> records = std::exchange(m_waiting, {});
        m_writing = true;
        lock.unlock();

        std::vector<Failed> failures;
        for (size_t i = 0; i < records.size();) {
            // Records for the same file in a row become one append.
            QByteArray bytes = std::move(records[i].bytes);
            size_t next = i + 1;
            for (; next < records.size() && records[next].path == records[i].path; ++next)
                bytes += records[next].bytes;
            if (const int code = platform::appendWhole(records[i].path, bytes, true, platform::FileMode::Private))
                failures.push_back({records[i].path, code});
            i = next;
        }

        lock.lock();
        std::move(failures.begin(), failures.end(), std::back_inserter(m_failures));
        m_writing = false;
        m_idle.notify_all();
    }
}
