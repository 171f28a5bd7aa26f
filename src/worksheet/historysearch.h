#pragma once
// Reading the executed-SQL history back: its records, the LookUp window's filter and a search that
// seeks near the begin date, since records are appended in time order and the file only grows.
//
// A record is the run of lines from the current line up to and including the first line that
// ends in "##"; its date is the text before its first blank, its database label the text between
// its first "|" and its first ">>", its statement everything after that ">>".
//
// A file is read forward in windows of bounded size and only the records a search keeps stay in
// memory, so a history of gigabytes, or one padded with gigabytes of blanks, costs no more than what
// it lists, e.g.
//   QString error;
//   auto found = history::SearchFile(path, filter, &cancel, &error);   // nullptr with `error`
//   auto narrower = history::SearchRecords(*found, otherFilter);       // "Search from result"
//   QString first = history::RecordText(*narrower, 0);
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

struct HistoryFilter {
    QString beginDate; // "yyyy-MM-dd", both ends inclusive
    QString endDate;
    bool byDatabase = false; // "DB Name Contains"
    QString databaseText;
    bool bySql = false;      // "SQL Contains": the whole record, time stamp and label included
    QString sqlText;
};

// The records one search kept: the LookUp window's working list. A record's bytes are held in
// memory, except for a record longer than the reading window: that one stays in its file, which is
// kept open, and is read again when it is shown. Narrower searches share the bytes of the first.
class HistoryRecords {
public:
    struct Record {
        const char* data = nullptr; // null for a record left in the file
        qint64 length = 0;          // from its first non-blank byte to the end of its "##"
        qint64 fileOffset = 0;      // where it starts in the file it was read from
    };
    class Storage;

    HistoryRecords();
    ~HistoryRecords();
    HistoryRecords(const HistoryRecords&) = delete;
    HistoryRecords& operator=(const HistoryRecords&) = delete;

    std::size_t size() const { return m_records.size(); }
    const Record& at(std::size_t i) const { return m_records.at(i); }
    // Its first bytes, at most `max` and not ending inside a UTF-8 character; all of them when
    // `max` is negative. A record left in a file that has since been shortened gives what is left.
    QByteArray bytes(std::size_t i, qint64 max = -1) const;
    // The bytes of records held in memory, and where reading the file began (benchmarks, tests).
    qint64 heldBytes() const;
    qint64 scanStart() const { return m_scanStart; }

private:
    friend class HistoryRecordsBuilder;
    std::shared_ptr<Storage> m_storage;
    std::vector<Record> m_records;
    qint64 m_scanStart = 0;
};

namespace history {

// The window a file is read in; a record longer than this stays in the file.
inline constexpr qint64 kReadWindow = 16 * 1024 * 1024;

// The records of `path` that pass the filter, in file order. Reading starts near the last record
// dated before the begin date (found by halving reads of small windows, so a search of the last few
// days reads only the end of a large file) and stops at the first record dated after the end date.
// A record whose date text is not a date (the second half of a statement with a line ending in
// "##") goes with the record before it. A set `cancel` ends the search with what was found so far.
// Nullptr with `error` when the file cannot be read (missing, a folder, no permission).
std::shared_ptr<const HistoryRecords> SearchFile(const QString& path, const HistoryFilter& filter,
                                                 const std::atomic<bool>* cancel, QString* error,
                                                 qint64 window = kReadWindow);
// Every record of `path`, in file order (the file button of the LookUp window).
std::shared_ptr<const HistoryRecords> ReadFile(const QString& path, const std::atomic<bool>* cancel, QString* error,
                                               qint64 window = kReadWindow);
// The records of `previous` that pass the filter, judged as SearchFile judges them.
std::shared_ptr<const HistoryRecords> SearchRecords(const HistoryRecords& previous, const HistoryFilter& filter,
                                                    const std::atomic<bool>* cancel = nullptr);

// The record's text: decoded as UTF-8, or from the legacy code page when it is not valid UTF-8.
QString RecordText(const HistoryRecords& records, std::size_t i);
// The record's text from its first `maxBytes` bytes (cut between characters), without the "##"
// that ends a whole record.
QString RecordHead(const HistoryRecords& records, std::size_t i, qint64 maxBytes);
// The line the list shows for a record: its first line without "##", or, where that line's statement
// is only a batch's tag comment, the tag followed by the first line that holds more. At most
// `maxLength` characters.
QString ListLine(const HistoryRecords& records, std::size_t i, qsizetype maxLength = 1000);
// The statement of a record text: everything after its first ">>", without a final "##".
QString StatementOf(const QString& recordText);

} // namespace history
