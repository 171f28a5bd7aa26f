#pragma once
// Reading the executed-SQL history back: its records, the LookUp window's filter and a search that
// seeks near the begin date, since records are appended in time order and the file only grows.
//
// A record is the run of lines from the current line up to and including the first line that
// ends in "##"; its date is the text before its first blank, its database label the text between
// its first "|" and its first ">>", its statement everything after that ">>".
#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

// The bytes of one history file, read once and shared by the list and the searches, so that a file
// of hundreds of megabytes costs no more than its own size while it is listed.
class HistoryBytes {
public:
    // Nullptr with `error` when the file cannot be read (missing, a folder, no permission).
    static std::shared_ptr<const HistoryBytes> load(const QString& path, QString* error);
    // Only the part of the file from near the last record dated before `beginDate` on: every
    // record a search from that date can find, without reading the years before it.
    static std::shared_ptr<const HistoryBytes> loadFrom(const QString& path, const QString& beginDate,
                                                        QString* error);
    // Bytes held in memory (tests, small files).
    static std::shared_ptr<const HistoryBytes> fromBytes(QByteArray bytes);

    HistoryBytes(const HistoryBytes&) = delete;
    HistoryBytes& operator=(const HistoryBytes&) = delete;
    ~HistoryBytes();

    const char* data() const { return m_data; }
    qint64 size() const { return m_size; }

private:
    HistoryBytes() = default;
    QByteArray m_owned;
    const char* m_data = "";
    qint64 m_size = 0;
};

// Where one record lies in the file: from its first non-blank byte to the end of its "##" (or of
// the file, for a last record cut short).
struct HistorySpan {
    qint64 offset = 0;
    qint32 length = 0;
};

struct HistoryFilter {
    QString beginDate; // "yyyy-MM-dd", both ends inclusive
    QString endDate;
    bool byDatabase = false; // "DB Name Contains"
    QString databaseText;
    bool bySql = false;      // "SQL Contains": the whole record, time stamp and label included
    QString sqlText;
};

namespace history {

// Every record of the file, in file order.
std::vector<HistorySpan> AllRecords(const HistoryBytes& bytes);

// The records that pass the filter, in file order. Records are judged by their date until one
// dated after the end date stops the search. A record whose date text is not a date (the second
// half of a statement with a line ending in "##") goes with the record before it. Without
// `previous` the whole file is searched, starting near the begin date; with it only those
// records are. A set `cancel` ends the search early with what was found so far.
std::vector<HistorySpan> SearchHistory(const HistoryBytes& bytes, const HistoryFilter& filter,
                                       const std::vector<HistorySpan>* previous = nullptr,
                                       const std::atomic<bool>* cancel = nullptr);

// The record's text: decoded as UTF-8, or from the legacy code page when it is not valid UTF-8.
QString RecordText(const HistoryBytes& bytes, const HistorySpan& span);
// The record's text without its terminating "##".
QString RecordTextWithoutEnd(const HistoryBytes& bytes, const HistorySpan& span);
// The statement of a record text: everything after its first ">>", without a final "##".
QString StatementOf(const QString& recordText);

} // namespace history
