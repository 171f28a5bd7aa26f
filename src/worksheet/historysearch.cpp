#include "worksheet/historysearch.h"

#include "base/ttools01.h"
#include "platform/codec.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Below this distance the seek stops halving and the scan takes over.
constexpr qint64 kSeekWindow = 64 * 1024;
// The most bytes one read asks for.
constexpr qint64 kReadStep = 1024 * 1024;
// The bytes of a record left in its file that are read for its date and database label.
constexpr qint64 kHeadBytes = 64 * 1024;
// Kept records are copied into blocks of this size; a longer record gets a block of its own.
constexpr qint64 kBlockBytes = 1024 * 1024;

inline bool isBlank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

inline char folded(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The first non-blank byte at or after `at`. Eight bytes at a time through long runs of blanks (a
// file padded with zeros): a byte is not blank when its high bit is set or adding 0x5F sets it, and
// adding to a blank byte never carries into the next one.
qint64 skipBlanks(const char* data, qint64 at, qint64 end)
{
    constexpr quint64 kHigh = 0x8080808080808080ULL;
    constexpr quint64 kAdd = 0x5F5F5F5F5F5F5F5FULL;
    while (end - at >= 8) {
        quint64 word;
        std::memcpy(&word, data + at, sizeof word);
        if ((word | (word + kAdd)) & kHigh)
            break;
        at += 8;
    }
    while (at < end && isBlank(data[at]))
        ++at;
    return at;
}

// The end of the first "##" at or after `from` that ends a line, or -1. When `end` is not the end of
// the file, a "#" among the last two bytes is left undecided: `*resume` tells where to look again
// once more bytes have come.
qint64 terminatorIn(const char* data, qint64 from, qint64 end, bool atFileEnd, qint64* resume = nullptr)
{
    qint64 at = from;
    while (at < end) {
        const void* hit = std::memchr(data + at, '#', size_t(end - at));
        if (!hit) {
            at = end;
            break;
        }
        const qint64 i = static_cast<const char*>(hit) - data;
        if (!atFileEnd && i + 2 >= end) {
            at = i;
            break;
        }
        if (i + 1 < end && data[i + 1] == '#' && (i + 2 == end || data[i + 2] == '\r' || data[i + 2] == '\n'))
            return i + 2;
        at = i + 1;
    }
    if (resume)
        *resume = at;
    return -1;
}

// The end of a record that runs to the end of the file: without the line ends after it.
qint64 withoutTrailingLineEnds(const char* data, qint64 start, qint64 end)
{
    while (end > start && (data[end - 1] == '\r' || data[end - 1] == '\n'))
        --end;
    return end;
}

// Up to `length` bytes at `offset`; fewer at the end of the file, -1 on a failure (errno).
qint64 readAt(int fd, char* out, qint64 length, qint64 offset)
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QByteArray readBytes(int fd, qint64 offset, qint64 length)
{
    QByteArray bytes(qsizetype(length), Qt::Uninitialized);
    const qint64 n = readAt(fd, bytes.data(), length, offset);
    bytes.truncate(qsizetype(std::max<qint64>(n, 0)));
    return bytes;
}

// The number of bytes to take from `length` at most `max`, not ending inside a UTF-8 character.
qint64 cutAtCharacter(const char* data, qint64 length, qint64 max)
{
    if (max < 0 || max >= length)
        return length;
    qint64 n = max;
    for (int back = 0; back < 3 && n > 0 && isContinuation(data[n]); ++back)
        --n;
    return n;
}

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The text before the record's first blank; a date is ten characters, so eleven are enough to tell.
QByteArray dateText(const char* data, qint64 length)
{
    qint64 n = 0;
    while (n < length && n < 11 && !isBlank(data[n]))
        ++n;
    return QByteArray::fromRawData(data, qsizetype(n));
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

    bool foundIn(const char* begin, qint64 length) const
    {
        // An empty text to look for matches nothing, as ticking the box and typing nothing asks.
        if (m_bytes.isEmpty())
            return false;
        const QByteArray bytes = QByteArray::fromRawData(begin, qsizetype(length));
        if (isAscii(begin, length) || platform::isValidUtf8(bytes))
            return foundInBytes(begin, length);
        const QString text = platform::decodeText(bytes, platform::TextOrigin::Own).text;
        return Ttools01::UpperText(text).contains(m_text);
    }

    // The same for a record left in its file, read in pieces that overlap by the needle's length
    // and end between characters, so no match is lost at a seam.
    bool foundInFile(int fd, qint64 offset, qint64 length, const std::atomic<bool>* cancel) const
    {
        if (m_bytes.isEmpty())
            return false;
        const qint64 overlap = m_bytes.size() - 1;
        const qint64 step = std::max<qint64>(kReadStep, 4 * m_bytes.size());
        QByteArray piece;
        for (qint64 at = 0; at < length;) {
            if (cancel && cancel->load(std::memory_order_relaxed))
                return false;
            const qint64 want = std::min(step + overlap, length - at);
            piece.resize(qsizetype(want));
            const qint64 got = readAt(fd, piece.data(), want, offset + at);
            if (got <= 0)
                return false;
            if (at + got >= length || got < want)
                return foundIn(piece.constData(), got);
            // Search whole characters only; the next piece starts where a match that was not
            // looked at in full could start.
            const qint64 searched = cutAtCharacter(piece.constData(), got, got - 1);
            if (foundIn(piece.constData(), searched))
                return true;
            at += std::max<qint64>(cutAtCharacter(piece.constData(), got, std::max<qint64>(searched - overlap, 1)), 1);
        }
        return false;
    }

private:
    bool foundInBytes(const char* hay, qint64 length) const
    {
        const qint64 n = m_bytes.size();
        const char* needle = m_bytes.constData();
        for (qint64 at = 0; at + n <= length;) {
            const char last = folded(hay[at + n - 1]);
            if (last == needle[n - 1]) {
                qint64 i = n - 2;
                while (i >= 0 && folded(hay[at + i]) == needle[i])
                    --i;
                if (i < 0)
                    return true;
            }
            at += m_shift[static_cast<unsigned char>(last)];
        }
        return false;
    }

    static bool isAscii(const char* p, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i) {
            if (static_cast<unsigned char>(p[i]) >= 0x80)
                return false;
        }
        return true;
    }

    QString m_text;
    QByteArray m_bytes;
    qint64 m_shift[256];
};

using Record = HistoryRecords::Record;

class RecordJudge {
public:
    enum Verdict { Keep, Skip, Stop };

    RecordJudge(const HistoryFilter& filter, const std::atomic<bool>* cancel)
        : m_filter(filter)
        , m_begin(filter.beginDate.toLatin1())
        , m_end(filter.endDate.toLatin1())
        , m_database(filter.databaseText)
        , m_sql(filter.sqlText)
        , m_cancel(cancel)
    {
    }

    // `fd` is the file of a record left there.
    Verdict judge(const Record& record, int fd)
    {
        QByteArray head;
        const char* data = record.data;
        qint64 length = record.length;
        if (!data) {
            head = readBytes(fd, record.fileOffset, std::min(length, kHeadBytes));
            data = head.constData();
            length = head.size();
        }
        // A copy: the bytes read last the one record only. Records of one day share their date.
        const QByteArray date = dateText(data, length);
        if (isDate(date) && date != m_date)
            m_date = QByteArray(date.constData(), date.size());
        if (m_date > m_end)
            return Stop;
        if (m_date < m_begin)
            return Skip;
        // The label of a record left in its file is looked for in its first bytes only.
        if (m_filter.byDatabase && !databaseMatches(data, length))
            return Skip;
        if (m_filter.bySql) {
            const bool found = record.data ? m_sql.foundIn(record.data, record.length)
                                           : m_sql.foundInFile(fd, record.fileOffset, record.length, m_cancel);
            if (!found)
                return Skip;
        }
        return Keep;
    }

private:
    bool databaseMatches(const char* begin, qint64 length) const
    {
        const QByteArrayView record(begin, qsizetype(length));
        const qsizetype bar = record.indexOf('|');
        const qsizetype arrows = record.indexOf(QByteArrayView(">>"));
        const qsizetype from = bar < 0 ? 0 : bar + 1;
        const qsizetype to = arrows < 0 ? 0 : arrows;
        if (to <= from)
            return false;
        return m_database.foundIn(begin + from, to - from);
    }

    const HistoryFilter& m_filter;
    QByteArray m_begin;
    QByteArray m_end;
    QByteArray m_date;
    FoldedNeedle m_database;
    FoldedNeedle m_sql;
    const std::atomic<bool>* m_cancel;
};

// The start of a record dated before `begin`, as late in the file as a halving search finds
// one; every record before it is older still, so the scan can start there. Each step reads a small
// window and looks only at the first record that starts in it.
qint64 seekBefore(int fd, qint64 size, const QByteArray& begin)
{
    qint64 lo = 0;
    qint64 hi = size;
    QByteArray bytes(qsizetype(kSeekWindow), Qt::Uninitialized);
    while (hi - lo > kSeekWindow) {
        const qint64 mid = lo + (hi - lo) / 2;
        const qint64 length = readAt(fd, bytes.data(), std::min(kSeekWindow, hi - mid), mid);
        const char* data = bytes.constData();
        qint64 start = length > 0 ? terminatorIn(data, 0, length, true) : -1;
        if (start >= 0)
            start = skipBlanks(data, start, length);
        if (start < 0 || start + 10 > length) {
            hi = mid;
            continue;
        }
        const QByteArray date = dateText(data + start, length - start);
        if (isDate(date) && date < begin)
            lo = mid + start;
        else
            hi = mid;
    }
    return lo;
}

// Reads a file forward, one record after another, holding at most `window` bytes: a record that
// fits is handed over in the window, a longer one by its place in the file.
class ForwardScanner {
public:
    ForwardScanner(int fd, qint64 from, qint64 window, const std::atomic<bool>* cancel)
        : m_fd(fd)
        , m_window(std::max<qint64>(window, 16))
        , m_base(from)
        , m_cancel(cancel)
    {
    }

    // The next record; its `data` lasts until the next call. False at the end of the file, after
    // a failure (error()) or when cancelled.
    bool next(Record& record)
    {
        for (;;) {
            m_pos = skipBlanks(m_buffer.constData(), m_pos, m_length);
            if (m_pos < m_length)
                break;
            m_base += m_length;
            m_length = m_pos = 0;
            if (m_eof || fill() <= 0)
                return false;
        }
        qint64 scan = m_pos;
        for (;;) {
            qint64 resume = 0;
            const qint64 end = terminatorIn(m_buffer.constData(), scan, m_length, m_eof, &resume);
            if (end >= 0 || m_eof) {
                const qint64 stop = end >= 0 ? end : withoutTrailingLineEnds(m_buffer.constData(), m_pos, m_length);
                record = Record{m_buffer.constData() + m_pos, stop - m_pos, m_base + m_pos};
                m_pos = end >= 0 ? end : m_length;
                return true;
            }
            // The record goes on past the bytes read: move it to the front and read on.
            scan = resume - m_pos;
            dropBefore(m_pos);
            if (m_length >= m_window)
                return longRecord(record, scan);
            if (fill() < 0)
                return false;
        }
    }

    int error() const { return m_error; }

private:
    // Reads on after the bytes held; the number read, 0 at the end of the file, -1 on a failure or
    // a cancel.
    qint64 fill()
    {
        if (m_cancel && m_cancel->load(std::memory_order_relaxed))
            return -1;
        const qint64 want = std::min(kReadStep, m_window - m_length);
        if (m_buffer.size() < m_length + want)
            m_buffer.resize(qsizetype(std::min(m_window, std::max<qint64>(m_length + want, 2 * m_buffer.size()))));
        const qint64 n = readAt(m_fd, m_buffer.data() + m_length, want, m_base + m_length);
        if (n < 0) {
            m_error = errno;
            return -1;
        }
        m_length += n;
        if (n < want)
            m_eof = true;
        return n;
    }

    void dropBefore(qint64 at)
    {
        std::memmove(m_buffer.data(), m_buffer.constData() + at, size_t(m_length - at));
        m_base += at;
        m_length -= at;
        m_pos -= at;
    }

    // A record longer than the window, starting at the front of it: the scan for its end goes on
    // through the file, keeping only the bytes not yet looked at.
    bool longRecord(Record& record, qint64 scan)
    {
        const qint64 start = m_base;
        for (;;) {
            dropBefore(scan);
            if (fill() < 0)
                return false;
            qint64 resume = 0;
            const qint64 end = terminatorIn(m_buffer.constData(), 0, m_length, m_eof, &resume);
            if (end >= 0 || m_eof) {
                const qint64 stop = end >= 0 ? end : withoutTrailingLineEnds(m_buffer.constData(), 0, m_length);
                record = Record{nullptr, m_base + stop - start, start};
                m_pos = end >= 0 ? end : m_length;
                return true;
            }
            scan = resume;
        }
    }

    int m_fd;
    qint64 m_window;
    qint64 m_base; // the file offset of the window's first byte
    const std::atomic<bool>* m_cancel;
    QByteArray m_buffer;
    qint64 m_length = 0; // bytes held
    qint64 m_pos = 0;    // the next byte to look at
    bool m_eof = false;
    int m_error = 0;
};

} // namespace

// The memory of kept records and the file the long ones stay in.
class HistoryRecords::Storage {
public:
    explicit Storage(int fd) : m_fd(fd) {}
    ~Storage()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    int fd() const { return m_fd; }
    qint64 held() const { return m_held; }

    // A copy of the bytes that lasts as long as the storage.
    const char* keep(const char* data, qint64 length)
    {
        if (length > m_room) {
            const qint64 size = std::max(length, kBlockBytes);
            m_blocks.emplace_back(new char[size_t(size)]);
            m_free = m_blocks.back().get();
            m_room = size;
        }
        char* copy = m_free;
        std::memcpy(copy, data, size_t(length));
        m_free += length;
        m_room -= length;
        m_held += length;
        return copy;
    }

    // No record stays in the file: it need not be kept open.
    void closeFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_free = nullptr;
    qint64 m_room = 0;
    qint64 m_held = 0;
};

// Fills a HistoryRecords while a search runs.
class HistoryRecordsBuilder {
public:
    explicit HistoryRecordsBuilder(std::shared_ptr<HistoryRecords::Storage> storage)
        : m_records(std::make_shared<HistoryRecords>())
    {
        m_records->m_storage = std::move(storage);
    }

    // Narrower searches share the storage of the first.
    static const std::shared_ptr<HistoryRecords::Storage>& storageOf(const HistoryRecords& records)
    {
        return records.m_storage;
    }

    // A record read from the file: its bytes are copied unless it is left there.
    void copy(const Record& record)
    {
        Record kept = record;
        if (kept.data)
            kept.data = m_records->m_storage->keep(record.data, record.length);
        else
            m_leftInFile = true;
        m_records->m_records.push_back(kept);
    }
    // A record of an earlier search that shares this storage.
    void share(const Record& record) { m_records->m_records.push_back(record); }

    void setScanStart(qint64 offset) { m_records->m_scanStart = offset; }

    std::shared_ptr<const HistoryRecords> finish(bool fromFile)
    {
        if (fromFile && !m_leftInFile)
            m_records->m_storage->closeFile();
        return m_records;
    }

private:
    std::shared_ptr<HistoryRecords> m_records;
    bool m_leftInFile = false;
};

HistoryRecords::HistoryRecords() = default;
HistoryRecords::~HistoryRecords() = default;

QByteArray HistoryRecords::bytes(std::size_t i, qint64 max) const
{
    const Record& record = m_records.at(i);
    if (record.data)
        return QByteArray(record.data, qsizetype(cutAtCharacter(record.data, record.length, max)));
    const bool cut = max >= 0 && max < record.length;
    // One byte more shows whether the cut falls inside a character.
    QByteArray bytes = readBytes(m_storage->fd(), record.fileOffset, cut ? max + 1 : record.length);
    if (cut && bytes.size() > max)
        bytes.truncate(qsizetype(cutAtCharacter(bytes.constData(), bytes.size(), max)));
    return bytes;
}

qint64 HistoryRecords::heldBytes() const
{
    return m_storage ? m_storage->held() : 0;
}

namespace history {

namespace {

// Opens `path` for reading; -1 with `error` when it cannot be read.
int openForReading(const QString& path, qint64* size, QString* error)
{
    // Read, not mapped: a mapped file that another program shortens would crash the reader.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    int code = fd < 0 ? errno : 0;
    if (fd >= 0 && ::fstat(fd, &info) != 0)
        code = errno;
    else if (fd >= 0 && S_ISDIR(info.st_mode))
        code = EISDIR;
    if (code != 0) {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = errorText(code);
        return -1;
    }
    *size = info.st_size;
    return fd;
}

// Reads `path` forward from near the begin date, keeping the records the filter keeps (all of them
// without a filter).
std::shared_ptr<const HistoryRecords> scanFile(const QString& path, const HistoryFilter* filter,
                                               const std::atomic<bool>* cancel, QString* error, qint64 window)
{
    qint64 size = 0;
    const int fd = openForReading(path, &size, error);
    if (fd < 0)
        return nullptr;
    HistoryRecordsBuilder builder(std::make_shared<HistoryRecords::Storage>(fd));
    const qint64 from = filter && !filter->beginDate.isEmpty() ? seekBefore(fd, size, filter->beginDate.toLatin1()) : 0;
    builder.setScanStart(from);
    ForwardScanner scanner(fd, from, window, cancel);
    std::optional<RecordJudge> judge;
    if (filter)
        judge.emplace(*filter, cancel);
    Record record;
    while (scanner.next(record)) {
        const RecordJudge::Verdict verdict = judge ? judge->judge(record, fd) : RecordJudge::Keep;
        if (verdict == RecordJudge::Stop)
            break;
        if (verdict == RecordJudge::Keep)
            builder.copy(record);
    }
    if (scanner.error() != 0) {
        if (error)
            *error = errorText(scanner.error());
        return nullptr;
    }
    return builder.finish(true);
}

} // namespace

std::shared_ptr<const HistoryRecords> SearchFile(const QString& path, const HistoryFilter& filter,
                                                 const std::atomic<bool>* cancel, QString* error, qint64 window)
{
    return scanFile(path, &filter, cancel, error, window);
}

std::shared_ptr<const HistoryRecords> ReadFile(const QString& path, const std::atomic<bool>* cancel, QString* error,
                                               qint64 window)
{
    return scanFile(path, nullptr, cancel, error, window);
}

std::shared_ptr<const HistoryRecords> SearchRecords(const HistoryRecords& previous, const HistoryFilter& filter,
                                                    const std::atomic<bool>* cancel)
{
    const auto& storage = HistoryRecordsBuilder::storageOf(previous);
    HistoryRecordsBuilder builder(storage);
    if (!storage)
        return builder.finish(false);
    RecordJudge judge(filter, cancel);
    for (std::size_t i = 0; i < previous.size(); ++i) {
        if (cancel && (i & 0x3ff) == 0 && cancel->load(std::memory_order_relaxed))
            break;
        const Record& record = previous.at(i);
        const RecordJudge::Verdict verdict = judge.judge(record, storage->fd());
        if (verdict == RecordJudge::Stop)
            break;
        if (verdict == RecordJudge::Keep)
            builder.share(record);
    }
    return builder.finish(false);
}

QString RecordText(const HistoryRecords& records, std::size_t i)
{
    return platform::decodeText(records.bytes(i), platform::TextOrigin::Own).text;
}

QString RecordHead(const HistoryRecords& records, std::size_t i, qint64 maxBytes)
{
    const QByteArray head = records.bytes(i, maxBytes);
    QString text = platform::decodeText(head, platform::TextOrigin::Own).text;
    if (head.size() == records.at(i).length && text.endsWith(QLatin1String("##")))
        text.chop(2);
    return text;
}

QString ListLine(const HistoryRecords& records, std::size_t i, qsizetype maxLength)
{
    // Enough bytes for the first lines of any record; a longer first line is cut anyway.
    const QString text = RecordHead(records, i, 16 * 1024);
    auto lineEnd = [&text](qsizetype from) {
        qsizetype at = from;
        while (at < text.size() && text[at] != u'\r' && text[at] != u'\n')
            ++at;
        return at;
    };
    auto blankFrom = [&text](qsizetype from, qsizetype to) {
        for (qsizetype at = from; at < to; ++at) {
            if (text[at].unicode() > 32)
                return at;
        }
        return to;
    };
    const qsizetype firstEnd = lineEnd(0);
    QString line = text.left(firstEnd);
    // A batch's statement starts on the line after its tag comment: show the tag and that line.
    const qsizetype arrows = line.indexOf(QLatin1String(">>"));
    if (arrows >= 0) {
        qsizetype rest = arrows + 2;
        if (QStringView(line).mid(rest).startsWith(QLatin1String("/*Tag:"))) {
            const qsizetype close = line.indexOf(QLatin1String("*/"), rest);
            rest = close < 0 ? line.size() : close + 2;
        }
        if (blankFrom(rest, line.size()) == line.size()) {
            for (qsizetype from = firstEnd; from < text.size();) {
                const qsizetype end = lineEnd(from);
                const qsizetype start = blankFrom(from, end);
                if (start < end) {
                    line.truncate(rest);
                    if (rest > arrows + 2)
                        line += u' ';
                    line += QStringView(text).mid(start, end - start);
                    break;
                }
                from = end + 1;
            }
        }
    }
    line.truncate(maxLength);
    return line;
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
