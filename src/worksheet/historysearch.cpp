#include "worksheet/historysearch.h"

#include "base/ttools01.h"
#include "platform/codec.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

// Below this distance the seek stops halving and the scan takes over.
constexpr qint64 kSeekWindow = 64 * 1024;

inline bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

inline char folded(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}


// The records of a byte range, one after another.
class RecordReader {
public:
    RecordReader(const char* data, qint64 from, qint64 end) : m_data(data), m_pos(from), m_end(end) {}

    bool next(HistorySpan& span)
    {
        while (m_pos < m_end && isBlank(m_data[m_pos]))
            ++m_pos;
        if (m_pos >= m_end)
            return false;
        const qint64 start = m_pos;
        const qint64 stop = terminatorAfter(m_data, start, m_end);
        qint64 recordEnd = stop;
        if (stop < 0) {
            recordEnd = m_end;
            while (recordEnd > start && (m_data[recordEnd - 1] == '\r' || m_data[recordEnd - 1] == '\n'))
                --recordEnd;
        }
        span.offset = start;
        span.length = qint32(recordEnd - start);
        m_pos = stop < 0 ? m_end : stop;
        return true;
    }

    // The end of the first "##" at or after `from` that ends a line, or -1.
    static qint64 terminatorAfter(const char* data, qint64 from, qint64 end)
    {
        qint64 at = from;
        while (at < end) {
            const void* hit = std::memchr(data + at, '#', size_t(end - at));
            if (!hit)
                return -1;
            const qint64 i = static_cast<const char*>(hit) - data;
            if (i + 1 < end && data[i + 1] == '#'
                && (i + 2 == end || data[i + 2] == '\r' || data[i + 2] == '\n'))
                return i + 2;
            at = i + 1;
        }
        return -1;
    }

private:
    const char* m_data;
    qint64 m_pos;
    qint64 m_end;
};

// The text before the record's first blank.
QByteArray dateText(const char* data, const HistorySpan& span)
{
    qint32 n = 0;
    while (n < span.length && !isBlank(data[span.offset + n]))
        ++n;
    return QByteArray::fromRawData(data + span.offset, n);
}

bool isDate(const QByteArray& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// One "contains, regardless of a-z case" condition, on UTF-8 bytes where the record is UTF-8
// and on decoded text where it is in the legacy code page.
class FoldedNeedle {
public:
    explicit FoldedNeedle(const QString& text)
        : m_text(Ttools01::UpperText(text))
        , m_bytes(m_text.toUtf8())
    {
        // Horspool's shift table over folded bytes.
        const qsizetype n = m_bytes.size();
        std::fill(std::begin(m_shift), std::end(m_shift), n);
        for (qsizetype i = 0; i + 1 < n; ++i)
            m_shift[static_cast<unsigned char>(m_bytes[i])] = n - 1 - i;
        for (int c = 'a'; c <= 'z'; ++c)
            m_shift[c] = m_shift[c - 'a' + 'A'];
    }

    bool foundIn(const char* begin, qsizetype length) const
    {
        // An empty text to look for matches nothing, as ticking the box and typing nothing asks.
        if (m_bytes.isEmpty())
            return false;
        const QByteArray bytes = QByteArray::fromRawData(begin, length);
        if (isAscii(begin, length) || platform::isValidUtf8(bytes))
            return foundInBytes(begin, length);
        const QString text = platform::decodeText(bytes, platform::TextOrigin::Own).text;
        return Ttools01::UpperText(text).contains(m_text);
    }

private:
    bool foundInBytes(const char* hay, qsizetype length) const
    {
        const qsizetype n = m_bytes.size();
        const char* needle = m_bytes.constData();
        for (qsizetype at = 0; at + n <= length;) {
            const char last = folded(hay[at + n - 1]);
            if (last == needle[n - 1]) {
                qsizetype i = n - 2;
                while (i >= 0 && folded(hay[at + i]) == needle[i])
                    --i;
                if (i < 0)
                    return true;
            }
            at += m_shift[static_cast<unsigned char>(last)];
        }
        return false;
    }

    static bool isAscii(const char* p, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i) {
            if (static_cast<unsigned char>(p[i]) >= 0x80)
                return false;
        }
        return true;
    }

    QString m_text;
    QByteArray m_bytes;
    qsizetype m_shift[256];
};

class RecordJudge {
public:
    enum Verdict { Keep, Skip, Stop };

    RecordJudge(const char* data, const HistoryFilter& filter)
        : m_data(data)
        , m_filter(filter)
        , m_begin(filter.beginDate.toLatin1())
        , m_end(filter.endDate.toLatin1())
        , m_database(filter.databaseText)
        , m_sql(filter.sqlText)
    {
    }

    Verdict judge(const HistorySpan& span)
    {
        const QByteArray date = dateText(m_data, span);
        if (isDate(date))
            m_date = date;
        if (m_date > m_end)
            return Stop;
        if (m_date < m_begin)
            return Skip;
        if (m_filter.byDatabase && !databaseMatches(span))
            return Skip;
        if (m_filter.bySql && !m_sql.foundIn(m_data + span.offset, span.length))
            return Skip;
        return Keep;
    }

private:
    bool databaseMatches(const HistorySpan& span) const
    {
        const char* begin = m_data + span.offset;
        const QByteArrayView record(begin, span.length);
        const qsizetype bar = record.indexOf('|');
        const qsizetype arrows = record.indexOf(QByteArrayView(">>"));
        const qsizetype from = bar < 0 ? 0 : bar + 1;
        const qsizetype to = arrows < 0 ? 0 : arrows;
        if (to <= from)
            return false;
        return m_database.foundIn(begin + from, to - from);
    }

    const char* m_data;
    const HistoryFilter& m_filter;
    QByteArray m_begin;
    QByteArray m_end;
    QByteArray m_date;
    FoldedNeedle m_database;
    FoldedNeedle m_sql;
};

// The start of a record dated before `begin`, as late in the file as a halving search finds
// one; every record before it is older still, so the scan can start there. `window(from, to)`
// gives bytes from `from` on, at most up to `to`; each step looks only at the first record that
// starts in them.
template <typename Window>
qint64 seekBefore(qint64 size, const QByteArray& begin, Window window)
{
    qint64 lo = 0;
    qint64 hi = size;
    while (hi - lo > kSeekWindow) {
        const qint64 mid = lo + (hi - lo) / 2;
        const QByteArray bytes = window(mid, hi);
        const char* data = bytes.constData();
        const qint64 length = bytes.size();
        qint64 start = RecordReader::terminatorAfter(data, 0, length);
        if (start >= 0) {
            while (start < length && isBlank(data[start]))
                ++start;
        }
        if (start < 0 || start + 10 > length) {
            hi = mid;
            continue;
        }
        const QByteArray date = dateText(data, HistorySpan{start, qint32(std::min<qint64>(length - start, 64))});
        if (isDate(date) && date < begin)
            lo = mid + start;
        else
            hi = mid;
    }
    return lo;
}

// In memory the whole rest of the range is looked at.
qint64 seekBefore(const HistoryBytes& bytes, const QByteArray& begin)
{
    return seekBefore(bytes.size(), begin, [&bytes](qint64 from, qint64 to) {
        return QByteArray::fromRawData(bytes.data() + from, to - from);
    });
}

// On a file only a small window is read at each step, so a search of the last few days reads the
// end of the file only.
qint64 seekFileBefore(QFile& file, const QByteArray& begin)
{
    return seekBefore(file.size(), begin, [&file](qint64 from, qint64 to) {
        return file.seek(from) ? file.read(std::min<qint64>(kSeekWindow, to - from)) : QByteArray();
    });
}

} // namespace

std::shared_ptr<const HistoryBytes> HistoryBytes::load(const QString& path, QString* error)
{
    return loadFrom(path, QString(), error);
}

std::shared_ptr<const HistoryBytes> HistoryBytes::loadFrom(const QString& path, const QString& beginDate,
                                                           QString* error)
{
    // Read, not mapped: a mapped file that another program shortens would crash the reader.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    const qint64 from = beginDate.isEmpty() ? 0 : seekFileBefore(file, beginDate.toLatin1());
    QByteArray bytes;
    if (file.seek(from))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return nullptr;
    }
    return fromBytes(std::move(bytes));
}

std::shared_ptr<const HistoryBytes> HistoryBytes::fromBytes(QByteArray owned)
{
    std::shared_ptr<HistoryBytes> bytes(new HistoryBytes);
    bytes->m_owned = std::move(owned);
    bytes->m_data = bytes->m_owned.constData();
    bytes->m_size = bytes->m_owned.size();
    return bytes;
}

HistoryBytes::~HistoryBytes() = default;

namespace history {

std::vector<HistorySpan> AllRecords(const HistoryBytes& bytes)
{
    std::vector<HistorySpan> spans;
    RecordReader reader(bytes.data(), 0, bytes.size());
    HistorySpan span;
    while (reader.next(span))
        spans.push_back(span);
    return spans;
}

std::vector<HistorySpan> SearchHistory(const HistoryBytes& bytes, const HistoryFilter& filter,
                                       const std::vector<HistorySpan>* previous, const std::atomic<bool>* cancel)
{
    std::vector<HistorySpan> kept;
    RecordJudge judge(bytes.data(), filter);
    auto visit = [&](const HistorySpan& span) {
        switch (judge.judge(span)) {
        case RecordJudge::Keep:
            kept.push_back(span);
            return true;
        case RecordJudge::Skip:
            return true;
        case RecordJudge::Stop:
            return false;
        }
        return false;
    };
    auto cancelled = [cancel](std::size_t count) {
        return cancel && (count & 0x3ff) == 0 && cancel->load(std::memory_order_relaxed);
    };

    if (previous) {
        for (std::size_t i = 0; i < previous->size(); ++i) {
            if (cancelled(i) || !visit((*previous)[i]))
                break;
        }
        return kept;
    }
    RecordReader reader(bytes.data(), seekBefore(bytes, filter.beginDate.toLatin1()), bytes.size());
    HistorySpan span;
    for (std::size_t i = 0; reader.next(span); ++i) {
        if (cancelled(i) || !visit(span))
            break;
    }
    return kept;
}

QString RecordText(const HistoryBytes& bytes, const HistorySpan& span)
{
    return platform::decodeText(QByteArray::fromRawData(bytes.data() + span.offset, span.length),
                                platform::TextOrigin::Own)
        .text;
}

QString RecordTextWithoutEnd(const HistoryBytes& bytes, const HistorySpan& span)
{
    QString text = RecordText(bytes, span);
    if (text.endsWith(QLatin1String("##")))
        text.chop(2);
    return text;
}

QString StatementOf(const QString& recordText)
{
    const qsizetype arrows = recordText.indexOf(QLatin1String(">>"));
    QString statement = arrows < 0 ? recordText : recordText.mid(arrows + 2);
    if (statement.endsWith(QLatin1String("##")))
        statement.chop(2);
    return statement;
}

} // namespace history
