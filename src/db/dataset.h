#pragma once
// The rows of one result set and the cursor over them: fetching in steps of `fetchRows`, navigation,
// fields, bookmarks, editing by row identifier with optional cached updates, LOB files and the XML rowset
// file. Query and StoredProc produce the result; this class holds and edits it.
//
// Observers hear of every change of rows twice, before and after it, as item views need. A dataset is
// used by one thread at a time: a grid attached to it must not read it while a worker thread fetches,
// except with fetchChunk, which reads rows into a side buffer.
#include "db/driver.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace db {

class Dataset;
class Session;

// One field of the current record; a light handle, valid while the result stays open.
class Field {
public:
    Field(Dataset* dataset, int index) : m_dataset(dataset), m_index(index) {}
    int index() const { return m_index; }
    const FieldInfo& info() const;
    QString name() const { return info().name; }
    FieldType type() const { return info().type; }
    int size() const { return info().size; }
    int precision() const { return info().precision; }
    int scale() const { return info().scale; }

    // The current record's value, or the edit buffer's while the record is edited.
    const Value& value() const;
    bool isNull() const { return value().isNull(); }
    QString asString() const { return value().toString(); }
    qint64 asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;

    // Changes the value in the edit buffer; the record must be in edit or insert state. An empty text is
    // NULL, as the server takes it.
    void setValue(const Value& value);
    void setString(const QString& text) { setValue(text.isEmpty() ? Value() : Value::fromText(text)); }
    // A large object from or to a file: the file's bytes become the value (text for CLOB and LONG), or the
    // value's bytes are written to the file (a NULL value gives an empty file; an existing file is replaced).
    // Only BLOB, CLOB, LONG and LONG RAW fields take files; any other raises db::Error.
    void loadFromFile(const QString& path);
    void saveToFile(const QString& path) const;

private:
    void requireLob() const;

    Dataset* m_dataset;
    int m_index;
};

// Rows read ahead on a worker thread, waiting to join their dataset on its own thread.
struct FetchedRows {
    CellVector cells; // whole rows, one value for each field of the result (hidden ones too)
    bool atEnd = false;       // the result has no more rows, or reading them failed
};

// A position in a result set that survives fetching, edits and deletes of other rows; 0 is none.
// It belongs to one result: another query, or the same one opened again, does not find it.
using Bookmark = quint32;

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };

    explicit Dataset(Session* session = nullptr, QObject* parent = nullptr);
    ~Dataset() override;

    Session* session() const { return m_session; }
    void setSession(Session* session);

    // Rows fetched per step, at least 1; fetch-all reads the whole result at open.
    int fetchRows() const { return m_fetchRows; }
    void setFetchRows(int rows) { m_fetchRows = rows < 1 ? 1 : rows; }
    bool fetchAll() const { return m_fetchAll; }
    void setFetchAll(bool all) { m_fetchAll = all; }
    // Read-only unless asked otherwise before opening; an editable result also needs a single table.
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // Cached updates keep posted changes in memory until applyUpdates() or cancelUpdates().
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool cached);

    bool isActive() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    // Closes the result; unapplied cached changes are dropped.
    void close();

    // Rows held so far; the full count once everything is fetched (after last(), say).
    int recordCount() const { return int(m_serials.size()); }
    bool allFetched() const { return !m_statement; }
    // Fetches the next step of rows (fetchRows of them); returns how many arrived.
    int fetchMore();
    void fetchRemaining();
    // fetchMore split in two, so that a slow server holds up a worker thread instead of the thread that
    // shows the rows. fetchChunk (on the worker) reads up to `rows` further rows into `chunk` and leaves
    // everything the dataset's own thread reads alone: a grid may go on showing the held rows, but nothing
    // may fetch or close meanwhile. A failure raises its error with the rows that came before it in `chunk`.
    // appendFetched (back on the dataset's own thread) adds them as fetchMore would have; returns how many.
    void fetchChunk(int rows, FetchedRows& chunk);
    int appendFetched(FetchedRows chunk);
    // Lets go of the rows held so far (announced as removed); the rows still to come arrive as usual,
    // counted from 0, and the cursor stands before them. For a reader that goes forward only through a
    // result of its own, such as an export running its own query, so that memory holds one step of rows:
    // a result shown in a grid must stay whole. Raises db::Error while changes are pending.
    void discardFetched();

    // Visible fields; the row identifier of an editable result is hidden.
    int fieldCount() const { return m_visibleFields; }
    const FieldInfo& fieldInfo(int index) const { return m_fields.at(index); }
    int findField(const QString& name) const;
    Field field(int index);
    // Raises db::Error for a name the result does not have.
    Field fieldByName(const QString& name);
    // A cell of any held row, without moving the cursor.
    const Value& cell(int row, int column) const;

    int recNo() const { return m_row; }
    void setRecNo(int row);
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const { return rowOf(bookmark) >= 0; }
    // Moves to the bookmarked row; false when that row is gone.
    bool gotoBookmark(Bookmark bookmark);

    // Whether edit, insert and delete are allowed.
    bool canModify() const { return isActive() && !m_readOnly && m_editable; }
    void edit();
    // A new empty record before the current one (insert) or after the last (append).
    void insert();
    void append();
    // Keeps the edit buffer: in memory with cached updates, else sent to the server at once.
    void post();
    // Leaves edit or insert state as moving to another record does, and as a data-aware grid does when the
    // user leaves the row: the edit buffer is posted, except that a new record whose fields are all still
    // NULL is dropped (cancelled), so an untouched blank row never reaches the database.
    void endEditing();
    // Drops the edit buffer (and the new record of an insert).
    void cancel();
    void deleteRecord();

    // Cached changes, or a record still being edited, that have not reached the database; a new record
    // still blank is none, as endEditing() drops it.
    bool updatesPending() const
    {
        return !m_pending.empty() || m_state == State::Edit || (m_state == State::Insert && !isBlankInsert());
    }
    // Posted changes waiting for applyUpdates().
    int pendingCount() const { return int(m_pending.size()); }
    // Sends the cached changes in the order they were made, inside the session's open transaction. The
    // first failure stops it and raises its error; that change and every later one stay pending.
    void applyUpdates();
    // Restores every record as it was before the unapplied changes.
    void cancelUpdates();

    // Writes every field and record (fetching the rest first) as an XML rowset file.
    void saveToXml(const QString& path);

    // Memory of the held rows: the cells and the heap blocks of long values.
    qsizetype cellMemory() const;

signals:
    // The result is about to be closed or rebuilt (only when it was open), and was opened, closed or rebuilt.
    void resultAboutToReset();
    void resultReset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowChanged(int row);

protected:
    // Subclasses run their text and hand over the statement with its result set. A table name and
    // row-identifier column make the result editable.
    void openResult(std::unique_ptr<Statement> statement, const QString& table = {}, int rowIdColumn = -1);
    Connection& connection();

private:
    friend class Field;
    struct Pending {
        enum Kind { Update, Insert, Delete } kind;
        Bookmark serial;
        std::vector<Value> original; // the values before the change (Update, Delete)
        int position = 0;            // where a deleted row stood
    };

    int rowOf(Bookmark serial) const;
    int fetchStep(int rows, bool announce);
    int takeFetched(size_t before, bool atEnd, bool announce);
    void dropChangedRows(size_t firstRow);
    void appendBookmarks(size_t count);
    void requireActive() const;
    void requireModify() const;
    bool isBlankInsert() const;
    int endEditingBefore(int row);
    void insertAt(int row);
    Value* rowData(int row) { return m_cells.data() + qsizetype(row) * width(); }
    const Value* rowData(int row) const { return m_cells.data() + qsizetype(row) * width(); }
    int width() const { return int(m_fields.size()); }
    void setRowValues(int row, const std::vector<Value>& values);
    std::vector<Value> rowValues(int row) const;
    Pending* pendingFor(Bookmark serial);
    void removeRow(int row);
    void removeAnnounced(int row);
    void sendChange(Pending::Kind kind, const std::vector<Value>& original, int row);

    Session* m_session = nullptr;
    std::unique_ptr<Statement> m_statement; // open while rows remain to fetch
    QList<FieldInfo> m_fields;
    int m_visibleFields = 0;
    CellVector m_cells;
    // The long texts of this result's fetched rows; made anew for each result, so that an old result's
    // pages go once its rows do.
    std::unique_ptr<TextArena> m_texts;
    std::vector<Bookmark> m_serials;
    int m_row = -1;
    bool m_bof = true;
    bool m_eof = true;
    State m_state = State::Inactive;
    std::vector<Value> m_buffer;
    int m_fetchRows = 30;
    bool m_fetchAll = false;
    bool m_readOnly = true;
    bool m_cachedUpdates = false;
    QString m_table;
    int m_rowIdColumn = -1;
    bool m_editable = false;
    std::vector<Pending> m_pending;
    // Row identifiers of rows this result wrote while its statement was still open. A local database
    // lets that statement meet them again (a new row at the end, a moved key); they are shown already.
    std::vector<Value> m_changedRowIds;
};

} // namespace db
