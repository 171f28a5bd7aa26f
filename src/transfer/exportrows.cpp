#include "transfer/exportrows.h"

#include "app/language.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace transfer {

namespace {

// Small fetch steps cost a round trip each; an export reads everything anyway.
constexpr int ExportFetchRows = 1000;
constexpr qint64 ProgressEvery = 4096;

} // namespace

// Reads the next step of rows on a thread of its own while the export writes the step before, so reading
// and writing share the machine's cores. The rows wait in a side buffer until take() adds them to the
// dataset on the exporting thread; the dataset is never written by two threads.
class ReadAhead {
public:
    explicit ReadAhead(db::Dataset& dataset) : m_dataset(dataset) {}
    ~ReadAhead()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool busy() const { return m_busy; }

    void start(int rows)
    {
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        {
            const std::lock_guard lock(m_mutex);
            m_rows = rows;
            m_requested = true;
        }
        m_busy = true;
        m_wake.notify_all();
    }

    // Waits for the step begun and adds its rows to the dataset; a failed read raises its error after the
    // rows that came before it were added.
    int take()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return !m_requested; });
        m_busy = false;
        db::FetchedRows chunk = std::exchange(m_chunk, {});
        const std::exception_ptr failure = std::exchange(m_failure, nullptr);
        lock.unlock();
        const int arrived = m_dataset.appendFetched(std::move(chunk));
        if (failure)
            std::rethrow_exception(failure);
        return arrived;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_requested || m_quit; });
            if (m_quit)
                return;
            lock.unlock();
            db::FetchedRows chunk;
            std::exception_ptr failure;
            try {
                m_dataset.fetchChunk(m_rows, chunk);
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            m_chunk = std::move(chunk);
            m_failure = failure;
            m_requested = false;
            m_wake.notify_all();
        }
    }

    db::Dataset& m_dataset;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_rows = 0;
    bool m_requested = false; // a step is asked for or being read
    bool m_quit = false;
    bool m_busy = false;      // the exporting thread's own note of a step not yet taken
    db::FetchedRows m_chunk;
    std::exception_ptr m_failure;
};

ExportRows::ExportRows(db::Dataset& dataset, const QStringList& fields, int uniqueCount, qint64 recordLimit,
                       bool numbered, qint64 startNumber, const ExportControl& control)
    : m_dataset(dataset), m_fields(fields), m_uniqueCount(uniqueCount), m_limit(recordLimit),
      m_numbered(numbered), m_nextNumber(startNumber), m_control(control), m_savedFetchRows(dataset.fetchRows())
{
    if (m_savedFetchRows < ExportFetchRows)
        m_dataset.setFetchRows(ExportFetchRows);
}

ExportRows::~ExportRows()
{
    // Rows read ahead beyond where the export stopped (a cancel, a failure) still belong to a grid's
    // result. A failure reading them, mostly the break a Cancel sends, ends the result with the rows that
    // came, as the grid's own fetch does.
    if (m_readAhead && m_readAhead->busy() && !m_control.releaseWritten) {
        try {
            m_readAhead->take();
        } catch (...) {
        }
    }
    m_readAhead.reset();
    m_dataset.setFetchRows(m_savedFetchRows);
}

bool ExportRows::mapColumns(QString& error)
{
    m_map.clear();
    const int fieldCount = m_dataset.fieldCount();
    if (m_fields.isEmpty()) {
        for (int i = 0; i < fieldCount; ++i)
            m_map.push_back(i);
    } else {
        // A name is looked for from the field after the last one taken in order, so a list naming two
        // fields of the same name in order gets both of them.
        int start = 0;
        for (const QString& name : std::as_const(m_fields)) {
            int found = -1;
            for (int i = start; i < fieldCount && found < 0; ++i)
                if (m_dataset.fieldInfo(i).name == name)
                    found = i;
            for (int i = 0; i < start && found < 0; ++i)
                if (m_dataset.fieldInfo(i).name == name)
                    found = i;
            if (found < 0) {
                error = MessageText("fmexport.nofield", "Field \"<1>\" not found!")
                            .replace(QLatin1String("<1>"), name);
                m_map.clear();
                return false;
            }
            if (found == start)
                ++start;
            m_map.push_back(found);
        }
    }
    const int unique = std::clamp(m_uniqueCount, 0, columnCount());
    m_kept.assign(size_t(unique), QString());
    m_blank.assign(m_map.size(), false);
    return true;
}

QString ExportRows::columnName(int column) const
{
    return columnInfo(column).name;
}

const db::FieldInfo& ExportRows::columnInfo(int column) const
{
    return m_dataset.fieldInfo(m_map[size_t(column)]);
}

bool ExportRows::fetchRow(qint64 row)
{
    while (heldRow(row) >= m_dataset.recordCount()) {
        if (!fetchStep())
            return false;
    }
    return true;
}

// One step of rows joins the dataset: the one read ahead, or, the first time, one read here. While the
// export wants more, the step after it is begun at once.
bool ExportRows::fetchStep()
{
    if (m_dataset.allFetched() && !(m_readAhead && m_readAhead->busy()))
        return false;
    const int arrived = m_readAhead && m_readAhead->busy() ? m_readAhead->take() : m_dataset.fetchMore();
    const bool wantsMore = m_limit < 0 || m_base + m_dataset.recordCount() < m_limit;
    if (!m_dataset.allFetched() && wantsMore) {
        if (!m_readAhead)
            m_readAhead = std::make_unique<ReadAhead>(m_dataset);
        m_readAhead->start(ExportFetchRows);
    }
    return arrived > 0;
}

qint64 ExportRows::recordsUpTo(qint64 atLeast)
{
    qint64 want = m_limit < 0 ? atLeast : std::min(m_limit, atLeast);
    if (want <= 0)
        return 0;
    const qint64 first = m_row + 1;
    return fetchRow(first + want - 1) ? want : std::max<qint64>(0, m_base + m_dataset.recordCount() - first);
}

bool ExportRows::fetchRemaining()
{
    while (!m_dataset.allFetched()) {
        if (m_control.cancelRequested()) {
            m_cancelled = true;
            return false;
        }
        const bool more = fetchStep();
        if (m_control.progress)
            m_control.progress(m_dataset.recordCount());
        if (!more)
            break;
    }
    return true;
}

bool ExportRows::next()
{
    if (m_control.cancelRequested()) {
        m_cancelled = true;
        return false;
    }
    if (m_limit >= 0 && m_done >= m_limit)
        return false;
    // Every held record is written: they go before the next step arrives, into the memory they used.
    if (m_control.releaseWritten && heldRow(m_row + 1) >= m_dataset.recordCount() && !m_dataset.allFetched()) {
        m_base += m_dataset.recordCount();
        m_dataset.discardFetched();
    }
    if (!fetchRow(m_row + 1))
        return false;
    ++m_row;
    const int row = heldRow(m_row);

    const auto text = [&](int column) { return m_dataset.cell(row, m_map[size_t(column)]).toString(); };
    // The first column's text serves the number cell and the first unique column alike.
    QString first = (m_numbered || !m_kept.empty()) && !m_map.empty() ? text(0) : QString();
    if (m_numbered) {
        const QString kept = m_kept.empty() ? QString() : m_kept.front();
        m_numberShown = first != kept;
        if (m_numberShown) {
            m_number = m_nextNumber++;
            for (QString& k : m_kept)
                k.clear();
        }
    }
    for (size_t k = 0; k < m_kept.size(); ++k) {
        QString v = k == 0 ? std::move(first) : text(int(k));
        m_blank[k] = v == m_kept[k];
        if (!m_blank[k]) {
            for (size_t later = k + 1; later < m_kept.size(); ++later)
                m_kept[later].clear();
            m_kept[k] = std::move(v);
        }
    }

    ++m_done;
    if (m_control.progress && m_done % ProgressEvery == 0)
        m_control.progress(m_done);
    return true;
}

const db::Value* ExportRows::value(int column) const
{
    if (m_blank[size_t(column)])
        return nullptr;
    return &m_dataset.cell(heldRow(m_row), m_map[size_t(column)]);
}

} // namespace transfer
