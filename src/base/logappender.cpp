#include "base/logappender.h"

#include "platform/textfile.h"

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
    {
        std::lock_guard lock(m_mutex);
        // Only a worker that ran out of records sleeps; one still writing takes these next.
        wake = m_waiting.empty() && !m_writing;
        m_waiting.push_back({path, std::move(bytes)});
    }
    if (wake)
        m_wake.notify_one();
}

void LogAppender::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_waiting.empty() && !m_writing; });
}

QList<LogAppender::Failure> LogAppender::takeFailures()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_failures, {});
}

void LogAppender::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
        if (m_waiting.empty())
            return;
        std::vector<Record> records = std::exchange(m_waiting, {});
        m_writing = true;
        lock.unlock();

        QList<Failure> failures;
        for (size_t i = 0; i < records.size();) {
            // Records for the same file in a row become one append.
            QByteArray bytes = std::move(records[i].bytes);
            size_t next = i + 1;
            for (; next < records.size() && records[next].path == records[i].path; ++next)
                bytes += records[next].bytes;
            QString error;
            if (!platform::appendToFile(records[i].path, bytes, true, &error))
                failures.append({records[i].path, error});
            i = next;
        }

        lock.lock();
        m_failures += failures;
        m_writing = false;
        m_idle.notify_all();
    }
}
