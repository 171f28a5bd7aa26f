#pragma once
// The row model every export writer shares: which dataset field feeds each output column, the running
// number column, the leading "unique" columns whose repeated values are left blank, the record limit, and
// reading the dataset forward from its first record, fetching as it goes, with progress and cancel.
#include "db/dataset.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace transfer {

// How a caller follows and stops a running export. Both may be left empty.
struct ExportControl {
    std::function<void(qint64 recordsDone)> progress; // called now and then from the exporting thread
    const std::atomic<bool>* cancel = nullptr;        // set by anyone to stop before the next record
    // The export owns its dataset (it ran its own query): records written are let go as it reads on, so
    // memory holds a step of rows whatever the size of the result. Never for a dataset a grid shows.
    bool releaseWritten = false;

    bool cancelRequested() const { return cancel && cancel->load(std::memory_order_relaxed); }
};

class ReadAhead;

class ExportRows {
public:
    // `fields` empty means every field in dataset order. A negative `recordLimit` means all records.
    ExportRows(db::Dataset& dataset, const QStringList& fields, int uniqueCount, qint64 recordLimit,
               bool numbered, qint64 startNumber, const ExportControl& control);
    ~ExportRows();
    ExportRows(const ExportRows&) = delete;
    ExportRows& operator=(const ExportRows&) = delete;

    // Maps the field list onto the dataset; false with the message when a name is not a field.
    bool mapColumns(QString& error);

    int columnCount() const { return int(m_map.size()); }
    QString columnName(int column) const;
    const db::FieldInfo& columnInfo(int column) const;
    bool numbered() const { return m_numbered; }

    // Moves to the next record to write and works out its cells; false at the end of the data, at the
    // record limit or when cancelled. A failed fetch raises db::Error.
    bool next();
    bool cancelled() const { return m_cancelled; }
    qint64 recordsDone() const { return m_done; }

    // The number cell of the current record: shown, or blank when the record continues its group.
    bool numberShown() const { return m_numberShown; }
    qint64 number() const { return m_number; }
    // The value of an output column, or nullptr when the cell is blank (a repeated unique value).
    const db::Value* value(int column) const;

    // How many records the export will write, fetching no further than `atLeast` records to know it:
    // the exact count when it is below `atLeast`, else `atLeast`.
    qint64 recordsUpTo(qint64 atLeast);

    // Fetches every row still to come, reporting progress; false when cancelled.
    bool fetchRemaining();

private:
    bool fetchRow(qint64 row);
    bool fetchStep();
    int heldRow(qint64 row) const { return int(row - m_base); }

    db::Dataset& m_dataset;
    QStringList m_fields;
    int m_uniqueCount;
    qint64 m_limit;
    bool m_numbered;
    qint64 m_nextNumber;
    ExportControl m_control;
    int m_savedFetchRows;
    std::unique_ptr<ReadAhead> m_readAhead;

    std::vector<int> m_map;
    std::vector<QString> m_kept; // the last value written in each unique column
    std::vector<bool> m_blank;
    qint64 m_row = -1;  // counted from the first record of the result
    qint64 m_base = 0;  // records let go before the dataset's first held row
    qint64 m_done = 0;
    bool m_numberShown = false;
    qint64 m_number = 0;
    bool m_cancelled = false;
};

} // namespace transfer
