/*
 * Holds a query result as one flat cell vector of width() cells per row, with a parallel list of
 * process-unique bookmarks naming the rows. Field reads and writes one column of the current row,
 * or of the edit buffer while editing. openResult fetches a first step; later steps append rows,
 * drop cut-off rows and rows this result wrote itself, and release the statement at the end.
 * Changes go out at once through sendChange, addressed by row identifier, or are kept as Pending
 * records that applyUpdates sends in order and cancelUpdates undoes in reverse. Signals go out
 * before and after rows change.
 */
#include "db/dataset.h"

#include "db/dberror.h"
#include "db/rowsetxml.h"
#include "db/session.h"
#include "platform/atomicfile.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <numeric>

namespace db {

namespace {

const Value& nullValue()
{
    // A shared null value, so that cell() and Field::value() can return a reference even when
    // there is no row or cell.
    static const Value null;
    return null;
}

// Bookmarks are unique in the process, so one result's bookmark never finds a row of another, also while
// sessions fetch on several threads. A block is taken at once for a whole fetch step.
Bookmark takeBookmarks(size_t count)
{
    static std::atomic<Bookmark> last = 0;
    for (;;) {
        // fetch_add returns the old value. With last at 10 and count 5, first is 11, the block is
        // 11..15 and last becomes 15.
        const Bookmark first = last.fetch_add(Bookmark(count)) + 1;
        // A block that wraps past 0 is taken again: 0 names no row.
        if (first != 0 && Bookmark(first + Bookmark(count - 1)) >= first)
            return first;
    }
}

QString quoteName(const QString& name)
{
    QString quoted = name;
    // An embedded quote is doubled: a"b becomes "a""b", so the name is used exactly, case
    // included.
    quoted.replace(u'"', QLatin1String("\"\""));
    return u'"' + quoted + u'"';
}

// A driver that fails in the middle of a row leaves that row's first cells behind: they go.
void dropPartialRow(CellVector& cells, int width)
{
    // With width 3 and 10 cells, 10 % 3 is 1, so the cells shrink to 9, which is three whole rows.
    cells.resize(cells.size() - cells.size() % size_t(width));
}

} // namespace

// ---- Field ----

const FieldInfo& Field::info() const
{
    return m_dataset->m_fields.at(m_index);
}

const Value& Field::value() const
{
    const Dataset& d = *m_dataset;
    // While editing, reads come from the buffer, so a field shows what setValue stored before
    // post(). With no current row the value is null.
    if (d.m_state == Dataset::State::Edit || d.m_state == Dataset::State::Insert)
        return d.m_buffer.at(size_t(m_index));
    return d.m_row >= 0 ? d.cell(d.m_row, m_index) : nullValue();
}

qint64 Field::asInteger() const
{
    bool ok = true;
    const qint64 v = value().toInteger(&ok);
    // A null value is no conversion failure: whatever toInteger gave is returned without an
    // exception.
    if (!ok && !isNull())
        throw Error(QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(asString(), name()));
    return v;
}

double Field::asFloat() const
{
    bool ok = true;
    const double v = value().toFloat(&ok);
    if (!ok && !isNull())
        throw Error(QStringLiteral("'%1' is not a valid number for field '%2'").arg(asString(), name()));
    return v;
}

QDateTime Field::asDateTime() const
{
    bool ok = true;
    const QDateTime v = value().toDateTime(&ok);
    if (!ok && !isNull())
        throw Error(QStringLiteral("'%1' is not a valid date and time for field '%2'").arg(asString(), name()));
    return v;
}

void Field::setValue(const Value& value)
{
    Dataset& d = *m_dataset;
    // Writes only ever reach the edit buffer; the row itself changes in post().
    if (d.m_state != Dataset::State::Edit && d.m_state != Dataset::State::Insert)
        throw Error(QStringLiteral("The record is not being edited (field '%1').").arg(name()));
    d.m_buffer.at(size_t(m_index)) = value;
}

void Field::requireLob() const
{
    if (!isLobType(type()))
        throw Error(QStringLiteral("The field '%1' is %2, not a large object: only BLOB, CLOB, LONG and LONG RAW "
                                   "fields are loaded from or saved to files.")
                        .arg(name(), fieldTypeName(type())));
}

void Field::loadFromFile(const QString& path)
{
    requireLob();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("Cannot read the file %1: %2").arg(path, file.errorString()));
    const FieldType t = type();
    // CLOB and LONG are decoded from UTF-8 as text; the other large-object types keep the raw
    // bytes.
    const bool text = t == FieldType::Clob || t == FieldType::Long;
    // setValue throws unless edit(), insert() or append() came first.
    setValue(text ? Value::fromUtf8(bytes) : Value::fromBytes(bytes));
}

void Field::saveToFile(const QString& path) const
{
    requireLob();
    // A null field writes an empty file. A failed open, a short write or a failed commit each
    // throw.
    const QByteArray bytes = value().isNull() ? QByteArray() : value().toBytes();
    platform::AtomicFile file(path, platform::FileMode::Document);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}

// ---- Dataset ----

Dataset::Dataset(Session* session, QObject* parent) : QObject(parent)
{
    setSession(session);
}

Dataset::~Dataset()
{
    m_statement.reset();
    if (m_session)
        m_session->detach(this);
}

void Dataset::setSession(Session* session)
{
    // The old result is closed before switching sessions, so no statement of the old session stays
    // behind.
    close();
    if (m_session)
        m_session->detach(this);
    m_session = session;
    if (m_session)
        m_session->attach(this);
}

void Dataset::setCachedUpdates(bool cached)
{
    if (cached == m_cachedUpdates)
        return;
    // Turning cached updates off is refused while changes are pending; applyUpdates or
    // cancelUpdates must run first.
    if (!cached && updatesPending())
        throw Error(QStringLiteral("Apply or cancel the cached changes first."));
    m_cachedUpdates = cached;
}

void Dataset::close()
{
    // A reset is announced only when there was a result; closing an inactive dataset emits
    // nothing.
    const bool wasActive = m_state != State::Inactive;
    if (wasActive)
        emit resultAboutToReset();
    m_statement.reset();
    m_fields.clear();
    m_visibleFields = 0;
    m_cells = {};
    m_texts.reset();
    m_serials = {};
    m_row = -1;
    m_bof = m_eof = true;
    m_buffer.clear();
    m_pending.clear();
    m_table.clear();
    m_rowIdColumn = -1;
    m_editable = false;
    m_changedRowIds.clear();
    m_state = State::Inactive;
    if (wasActive)
        emit resultReset();
}

Connection& Dataset::connection()
{
    if (!m_session)
        throw Error(QStringLiteral("No session is attached."));
    return m_session->connection();
}

void Dataset::openResult(std::unique_ptr<Statement> statement, const QString& table, int rowIdColumn)
{
    close();
    m_fields = statement->fields();
    // A statement without columns throws while the dataset is still inactive. The statement is
    // then dropped together with the argument.
    if (m_fields.isEmpty())
        throw Error(QStringLiteral("The statement returned no result set."));
    // Columns from rowIdColumn on are hidden from Field access. With 5 fields and rowIdColumn 4,
    // four fields are visible. A column past the end gives -1, and then every field is visible.
    m_rowIdColumn = rowIdColumn < int(m_fields.size()) ? rowIdColumn : -1;
    m_visibleFields = m_rowIdColumn >= 0 ? m_rowIdColumn : int(m_fields.size());
    m_table = table;
    m_statement = std::move(statement);
    m_texts = std::make_unique<TextArena>();
    m_state = State::Browse;
    try {
        // The first step is not announced row by row; resultReset at the end covers it. A failure
        // closes the dataset again, so no half-opened result stays.
        fetchStep(m_fetchAll ? std::numeric_limits<int>::max() : m_fetchRows, false);
    } catch (...) {
        close();
        throw;
    }
    // A view gives no row identifiers: its rows can not be changed by them.
    m_editable = m_rowIdColumn >= 0;
    // Every row fetched so far needs a non-null row identifier: a single null one makes the whole
    // result read-only.
    for (int row = 0; m_editable && row < recordCount(); ++row)
        m_editable = !rowData(row)[m_rowIdColumn].isNull();
    m_row = m_serials.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_serials.empty();
    emit resultReset();
}

// The driver appends cells beyond the rows held; rows that arrived are kept and announced even when the
// fetch then fails.
int Dataset::fetchStep(int rows, bool announce)
{
    if (!m_statement)
        return 0;
    const size_t before = m_serials.size();
    bool atEnd = true;
    std::exception_ptr failure;
    try {
        // Fewer rows than asked means the end: asking for 100 and getting 37 sets atEnd. On an
        // exception atEnd stays true, so takeFetched releases the statement while keeping the rows
        // that arrived.
        atEnd = m_statement->fetch(rows, m_cells, m_texts.get()) < rows;
    } catch (...) {
        failure = std::current_exception();
    }
    dropPartialRow(m_cells, width());
    const int arrived = takeFetched(before, atEnd, announce);
    if (failure)
        std::rethrow_exception(failure);
    return arrived;
}

void Dataset::fetchChunk(int rows, FetchedRows& chunk)
{
    chunk.atEnd = true;
    if (!m_statement)
        return;
    try {
        chunk.atEnd = m_statement->fetch(rows, chunk.cells, m_texts.get()) < rows;
    } catch (...) {
        // Only the chunk is trimmed. The dataset's cells are untouched until appendFetched.
        dropPartialRow(chunk.cells, width());
        throw;
    }
}

int Dataset::appendFetched(FetchedRows chunk)
{
    if (!m_statement)
        return 0;
    const size_t before = m_serials.size();
    // The chunk's cells are moved onto the end; takeFetched then gives them bookmarks and
    // announces them.
    m_cells.insert(m_cells.end(), std::make_move_iterator(chunk.cells.begin()),
                   std::make_move_iterator(chunk.cells.end()));
    return takeFetched(before, chunk.atEnd, true);
}

// Cells beyond the `before` rows held count as rows only once they have bookmarks, after observers were
// told. The statement goes at the end of the result.
int Dataset::takeFetched(size_t before, bool atEnd, bool announce)
{
    // Rows this result wrote are removed before counting, so `arrived` counts only new rows.
    dropChangedRows(before);
    // With width 4, 40 cells and 7 rows held before, 10 - 7 = 3 rows arrived, and rows 7..9 are
    // announced.
    const size_t arrived = m_cells.size() / size_t(width()) - before;
    if (arrived > 0) {
        if (announce)
            emit rowsAboutToBeInserted(int(before), int(before + arrived - 1));
        appendBookmarks(arrived);
        if (announce)
            emit rowsInserted(int(before), int(before + arrived - 1));
    }
    if (atEnd) {
        // Once the fetch has ended no later step can bring written rows back, so their identifiers
        // go with the statement.
        m_statement.reset();
        m_changedRowIds.clear();
    }
    return int(arrived);
}

void Dataset::appendBookmarks(size_t count)
{
    const Bookmark first = takeBookmarks(count);
    m_serials.resize(m_serials.size() + count);
    // With first 11 and count 3, the new rows get 11, 12 and 13.
    std::iota(m_serials.end() - qsizetype(count), m_serials.end(), first);
}

// Fetched rows from `firstRow` on that this result has written itself are shown already: they go.
void Dataset::dropChangedRows(size_t firstRow)
{
    if (m_changedRowIds.empty() || m_rowIdColumn < 0)
        return;
    const size_t w = size_t(width());
    size_t kept = firstRow;
    // Compacts in place. With new rows 5..7 where row 6 was written by this result, row 7 moves up
    // to 6 and the cells are cut to 7 rows.
    for (size_t row = firstRow; row < m_cells.size() / w; ++row) {
        const Value& rowId = m_cells[row * w + size_t(m_rowIdColumn)];
        if (std::find(m_changedRowIds.begin(), m_changedRowIds.end(), rowId) != m_changedRowIds.end())
            continue;
        if (kept != row)
            std::move(m_cells.begin() + qsizetype(row * w), m_cells.begin() + qsizetype((row + 1) * w),
                      m_cells.begin() + qsizetype(kept * w));
        ++kept;
    }
    m_cells.resize(kept * w);
}

int Dataset::fetchMore()
{
    // Unlike the first step in openResult, these rows are announced to observers.
    return isActive() ? fetchStep(m_fetchRows, true) : 0;
}

void Dataset::fetchRemaining()
{
    if (isActive())
        fetchStep(std::numeric_limits<int>::max(), true);
}

void Dataset::discardFetched()
{
    requireActive();
    if (updatesPending())
        throw Error(QStringLiteral("Apply or cancel the cached changes first."));
    if (m_serials.empty())
        return;
    const int last = recordCount() - 1;
    emit rowsAboutToBeRemoved(0, last);
    // clear() keeps the capacity: the next step's rows go into memory already touched.
    m_cells.clear();
    m_serials.clear();
    m_row = -1;
    m_bof = true;
    m_eof = allFetched();
    emit rowsRemoved(0, last);
}

int Dataset::findField(const QString& name) const
{
    // An exact match wins; otherwise a case-insensitive one is used. Hidden columns such as the
    // row identifier are never found.
    for (int i = 0; i < m_visibleFields; ++i) {
        if (m_fields.at(i).name == name)
            return i;
    }
    for (int i = 0; i < m_visibleFields; ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Field Dataset::field(int index)
{
    if (index < 0 || index >= m_visibleFields)
        throw Error(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

Field Dataset::fieldByName(const QString& name)
{
    const int index = findField(name);
    if (index < 0)
        throw Error(QStringLiteral("Field '%1' not found").arg(name));
    return Field(this, index);
}

const Value& Dataset::cell(int row, int column) const
{
    // An index out of range gives null rather than throwing.
    if (row < 0 || row >= recordCount() || column < 0 || column >= width())
        return nullValue();
    return rowData(row)[column];
}

void Dataset::requireActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("The dataset is not open."));
}

void Dataset::requireModify() const
{
    requireActive();
    if (!canModify())
        throw Error(QStringLiteral("The result is read-only: it can not be modified."));
}

bool Dataset::isBlankInsert() const
{
    // An insert whose buffer is all null counts as blank: leaving it drops the row instead of
    // posting it.
    return m_state == State::Insert
        && std::all_of(m_buffer.begin(), m_buffer.end(), [](const Value& v) { return v.isNull(); });
}

void Dataset::endEditing()
{
    if (isBlankInsert())
        cancel();
    else if (m_state == State::Edit || m_state == State::Insert)
        post();
}

// A new record dropped by endEditing() takes its row away: a row after it moves up by one.
int Dataset::endEditingBefore(int row)
{
    // With a blank insert at row 2 and a move to row 5, the inserted row goes and the target
    // becomes 4. This only happens when the insert lies before the target.
    const bool dropping = isBlankInsert() && m_row < row;
    endEditing();
    return dropping ? row - 1 : row;
}

void Dataset::setRecNo(int row)
{
    requireActive();
    // The record being edited is not left by moving onto it: its edit goes on.
    if (row == m_row && (m_state == State::Edit || m_state == State::Insert))
        return;
    row = endEditingBefore(row);
    if (row < 0 || row >= recordCount())
        return;
    m_row = row;
    m_bof = m_eof = false;
}

void Dataset::first()
{
    requireActive();
    endEditing();
    m_row = recordCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = recordCount() == 0;
}

void Dataset::next()
{
    requireActive();
    const int row = endEditingBefore(m_row + 1);
    m_bof = false;
    // Moving past the last row held fetches one more step. If none arrives, eof is set and the
    // cursor stays where it was.
    if (row < recordCount() || fetchMore() > 0) {
        m_row = row;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    requireActive();
    endEditing();
    m_eof = false;
    if (m_row > 0) {
        --m_row;
        m_bof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::last()
{
    requireActive();
    endEditing();
    // All remaining rows are fetched first, so the cursor lands on the true last row. An empty
    // result leaves it at -1 with both bof and eof set.
    fetchRemaining();
    m_row = recordCount() - 1;
    m_eof = true;
    m_bof = recordCount() == 0;
}

Bookmark Dataset::bookmark() const
{
    // 0 stands for no current row; takeBookmarks never hands out 0.
    return m_row >= 0 && m_row < recordCount() ? m_serials[size_t(m_row)] : 0;
}

int Dataset::rowOf(Bookmark serial) const
{
    if (serial == 0)
        return -1;
    for (size_t i = 0; i < m_serials.size(); ++i) {
        if (m_serials[i] == serial)
            return int(i);
    }
    return -1;
}

bool Dataset::gotoBookmark(Bookmark bookmark)
{
    requireActive();
    endEditing();
    const int row = rowOf(bookmark);
    if (row < 0)
        return false;
    m_row = row;
    m_bof = m_eof = false;
    return true;
}

std::vector<Value> Dataset::rowValues(int row) const
{
    const Value* data = rowData(row);
    return std::vector<Value>(data, data + width());
}

void Dataset::setRowValues(int row, const std::vector<Value>& values)
{
    // Copies values.size() cells; callers pass whole rows, row identifier included.
    std::copy(values.begin(), values.end(), rowData(row));
}

Dataset::Pending* Dataset::pendingFor(Bookmark serial)
{
    for (Pending& p : m_pending) {
        if (p.serial == serial)
            return &p;
    }
    return nullptr;
}

void Dataset::removeRow(int row)
{
    const auto begin = m_cells.begin() + qsizetype(row) * width();
    m_cells.erase(begin, begin + width());
    m_serials.erase(m_serials.begin() + row);
}

// Removes a row and moves the cursor to its place, telling observers before and after.
void Dataset::removeAnnounced(int row)
{
    emit rowsAboutToBeRemoved(row, row);
    removeRow(row);
    // The cursor keeps its index and so lands on the following row. Removing the last row moves it
    // to the new last row, or to -1 when none remain.
    m_row = std::min(row, recordCount() - 1);
    m_eof = recordCount() == 0;
    emit rowsRemoved(row, row);
}

void Dataset::edit()
{
    requireModify();
    // Calling edit() while already editing or inserting keeps the current buffer.
    if (m_state != State::Browse)
        return;
    if (m_row < 0)
        throw Error(QStringLiteral("There is no record to edit."));
    m_buffer = rowValues(m_row);
    m_state = State::Edit;
}

void Dataset::insert()
{
    requireModify();
    endEditing();
    // The new row goes before the current one, or at 0 when there is no current row.
    insertAt(m_row < 0 ? 0 : m_row);
}

void Dataset::append()
{
    requireModify();
    endEditing();
    insertAt(recordCount());
}

void Dataset::insertAt(int row)
{
    emit rowsAboutToBeInserted(row, row);
    // The new row is all null and gets a fresh bookmark of its own.
    m_buffer.assign(size_t(width()), Value());
    m_cells.insert(m_cells.begin() + qsizetype(row) * width(), m_buffer.begin(), m_buffer.end());
    m_serials.insert(m_serials.begin() + row, takeBookmarks(1));
    m_row = row;
    m_bof = m_eof = false;
    m_state = State::Insert;
    emit rowsInserted(row, row);
}

void Dataset::post()
{
    if (m_state == State::Edit) {
        const std::vector<Value> original = rowValues(m_row);
        // An unchanged buffer posts nothing and emits nothing.
        if (original != m_buffer) {
            if (m_cachedUpdates) {
                // Only a row's first cached change is recorded, which keeps its values from before
                // any change. If an insert is pending for the row, it stays an insert and later
                // sends the row's current values.
                if (!pendingFor(m_serials[size_t(m_row)]))
                    m_pending.push_back({Pending::Update, m_serials[size_t(m_row)], original});
            } else {
                // The change is sent before the row is written. If sendChange throws, the dataset
                // stays in Edit with its buffer.
                sendChange(Pending::Update, original, m_row);
            }
            setRowValues(m_row, m_buffer);
            emit rowChanged(m_row);
        }
    } else if (m_state == State::Insert) {
        if (m_cachedUpdates) {
            m_pending.push_back({Pending::Insert, m_serials[size_t(m_row)], {}});
            setRowValues(m_row, m_buffer);
        } else {
            // An uncached insert is written into the row by sendChange, together with its new row
            // identifier. A failure leaves the Insert state.
            sendChange(Pending::Insert, {}, m_row);
        }
        emit rowChanged(m_row);
    } else {
        return;
    }
    m_buffer.clear();
    m_state = State::Browse;
}

void Dataset::cancel()
{
    if (m_state == State::Insert) {
        m_state = State::Browse;
        m_buffer.clear();
        removeAnnounced(m_row);
        // After the inserted row goes, bof is set only when no rows remain.
        m_bof = m_eof;
    } else if (m_state == State::Edit) {
        m_state = State::Browse;
        // The row itself never changed; the signal lets views drop the buffer values they showed.
        emit rowChanged(m_row);
    }
    m_buffer.clear();
}

void Dataset::deleteRecord()
{
    requireModify();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_row < 0)
        throw Error(QStringLiteral("There is no record to delete."));
    m_buffer.clear();
    m_state = State::Browse;
    const Bookmark serial = m_serials[size_t(m_row)];
    if (m_cachedUpdates) {
        Pending* p = pendingFor(serial);
        // A row inserted and deleted within the cache leaves no trace: its insert record goes and
        // nothing is sent.
        if (p && p->kind == Pending::Insert) {
            m_pending.erase(m_pending.begin() + (p - m_pending.data()));
        } else if (p) {
            // The row goes now: its change moves to the end, so undoing in reverse order restores places.
            Pending deleted{Pending::Delete, serial, std::move(p->original), m_row};
            m_pending.erase(m_pending.begin() + (p - m_pending.data()));
            m_pending.push_back(std::move(deleted));
        } else {
            // The row's position is kept so that cancelUpdates can put it back at the same index.
            m_pending.push_back({Pending::Delete, serial, rowValues(m_row), m_row});
        }
    } else {
        // Sent before the row goes, so a failure throws with the row still in place.
        sendChange(Pending::Delete, rowValues(m_row), m_row);
    }
    removeAnnounced(m_row);
}

// Sends one change by row identifier. For an update, `original` tells which fields changed and the edit
// buffer holds the new values; an insert sends the edit buffer (or, while applying, the row) and stores
// the new row identifier.
void Dataset::sendChange(Pending::Kind kind, const std::vector<Value>& original, int row)
{
    // During post the values come from the edit buffer. While applying, they come from the row, or
    // from `original` for a delete whose row is gone.
    const bool fromBuffer = m_state == State::Edit || m_state == State::Insert;
    std::vector<Value> values = fromBuffer ? m_buffer : (kind == Pending::Delete ? original : rowValues(row));
    Connection& conn = connection();
    std::vector<Bind> binds;
    QStringList names;
    QStringList placeholders;
    auto addValue = [&](int column) {
        // Binds are named in the order they are added: updating columns 0 and 3 gives "A" = :P1,
        // "D" = :P2.
        const QString bindName = QStringLiteral("P%1").arg(binds.size() + 1);
        binds.push_back({bindName, ParamDirection::Input, m_fields.at(column).type, values[size_t(column)], {}});
        names << quoteName(m_fields.at(column).name);
        placeholders << u':' + bindName;
    };
    QString sql;
    const QString where = QStringLiteral(" WHERE ") + conn.rowIdName() + QStringLiteral(" = :RID");
    switch (kind) {
    case Pending::Update: {
        for (int i = 0; i < m_visibleFields; ++i) {
            if (original[size_t(i)] != values[size_t(i)])
                addValue(i);
        }
        // An update that changes no visible column sends no statement.
        if (binds.empty())
            return;
        QStringList sets;
        for (qsizetype i = 0; i < names.size(); ++i)
            sets << names[i] + QStringLiteral(" = ") + placeholders[i];
        sql = QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + where;
        break;
    }
    case Pending::Insert:
        for (int i = 0; i < m_visibleFields; ++i) {
            // Null columns are left out, so the table's defaults apply to them.
            if (!values[size_t(i)].isNull())
                addValue(i);
        }
        // An all-null row lists every visible column with nulls, since the INSERT needs at least
        // one column.
        if (binds.empty()) {
            for (int i = 0; i < m_visibleFields; ++i)
                addValue(i);
        }
        sql = QStringLiteral("INSERT INTO ") + m_table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
            + QStringLiteral(") VALUES (") + placeholders.join(QStringLiteral(", ")) + u')';
        break;
    case Pending::Delete:
        sql = QStringLiteral("DELETE FROM ") + m_table + where;
        break;
    }
    // The row identifier is taken from `original`, so for updates and deletes `original` must be
    // the whole row.
    if (kind != Pending::Insert)
        binds.push_back({QStringLiteral("RID"), ParamDirection::Input, FieldType::RowId,
                         original[size_t(m_rowIdColumn)], {}});
    std::unique_ptr<Statement> statement = conn.createStatement();
    statement->execute(sql, binds);
    // No affected row means the row is gone, or its identifier no longer matches.
    if (kind != Pending::Insert && statement->rowsAffected() == 0)
        throw Error(QStringLiteral("The record was not found: another session has changed or deleted it."));
    if (kind == Pending::Delete)
        return;
    // A row's identifier may change with its key (a local table's INTEGER PRIMARY KEY is its rowid):
    // later changes must address it where it is now.
    Value rowId = statement->lastRowId();
    if (rowId.isNull() && kind == Pending::Update)
        rowId = original[size_t(m_rowIdColumn)];
    // While the statement can still fetch, the identifier is noted so that dropChangedRows leaves
    // this row out when a later step returns it.
    if (m_statement)
        m_changedRowIds.push_back(rowId);
    // An insert stores its new identifier in the row and the buffer. An update from the buffer
    // changes only the buffer, which post() then copies into the row.
    if (kind == Pending::Insert) {
        values[size_t(m_rowIdColumn)] = rowId;
        if (fromBuffer)
            m_buffer = values;
        setRowValues(row, values);
    } else if (fromBuffer) {
        m_buffer[size_t(m_rowIdColumn)] = rowId;
    } else {
        rowData(row)[m_rowIdColumn] = rowId;
    }
}

void Dataset::applyUpdates()
{
    requireActive();
    endEditing();
    while (!m_pending.empty()) {
        const Pending& p = m_pending.front();
        // Changes go front to back, and each is erased only after it succeeds, so a failure leaves
        // it and every later one pending. A delete passes -1 because its row is already gone.
        sendChange(p.kind, p.original, p.kind == Pending::Delete ? -1 : rowOf(p.serial));
        m_pending.erase(m_pending.begin());
    }
}

void Dataset::cancelUpdates()
{
    if (!isActive())
        return;
    cancel();
    if (m_pending.empty())
        return;
    emit resultAboutToReset();
    // Later changes are undone first, so each reinserted row finds the indexes as they stood when
    // it was deleted.
    for (auto it = m_pending.rbegin(); it != m_pending.rend(); ++it) {
        const int row = rowOf(it->serial);
        switch (it->kind) {
        case Pending::Update:
            setRowValues(row, it->original);
            break;
        case Pending::Insert:
            removeRow(row);
            break;
        case Pending::Delete: {
            // The position is clamped to the current count, so a row deleted near the end still
            // fits.
            const int at = std::min(it->position, recordCount());
            m_cells.insert(m_cells.begin() + qsizetype(at) * width(), it->original.begin(), it->original.end());
            m_serials.insert(m_serials.begin() + at, it->serial);
            break;
        }
        }
    }
    m_pending.clear();
    // The cursor is clamped into the rows now held, or set to -1 when none remain.
    m_row = std::min(std::max(m_row, 0), recordCount() - 1);
    m_eof = recordCount() == 0;
    emit resultReset();
}

void Dataset::saveToXml(const QString& path)
{
    requireActive();
    endEditing();
    // Every remaining row is fetched first, so the file holds the whole result.
    fetchRemaining();
    platform::AtomicFile file(path, platform::FileMode::Document);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
    RowsetXml::write(*this, &file);
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write the file %1: %2").arg(path, file.errorString()));
}

qsizetype Dataset::cellMemory() const
{
    // Counts the allocated slots rather than the used ones, plus each value's own heap memory.
    qsizetype bytes = qsizetype(m_cells.capacity() * sizeof(Value));
    for (const Value& v : m_cells)
        bytes += v.heapSize();
    return bytes;
}

} // namespace db
