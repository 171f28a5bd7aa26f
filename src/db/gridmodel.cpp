/*
 * Presents a Dataset to Qt views as a flat table. The model mirrors the dataset's row and column
 * counts in m_rows and m_columns. It changes those counts only between the begin and end
 * notifications that the dataset's signals trigger, which keeps views and dataset in step. Cell
 * text comes from cellText, and typed text goes back through typedValue. setData either fills the
 * edit buffer of the row being edited or posts a one-cell edit at once. Every notification runs
 * inside announce, which blocks canFetchMore while it lasts, and dataset errors are kept in
 * m_lastError instead of reaching Qt.
 */
#include "db/gridmodel.h"

#include "db/dberror.h"

#include <QRegularExpression>

namespace db {

namespace {

// Binary large objects are named, not shown; short binary values show as hexadecimal, as Oracle does.
QString cellText(const Value& value, FieldType type)
{
    if (value.isNull())
        return {};
    if (type == FieldType::Blob || type == FieldType::LongRaw)
        return QStringLiteral("(") + fieldTypeName(type) + u')';
    // Other byte values, such as RAW, show as upper-case hexadecimal: the bytes 0x0A 0xFF read
    // "0AFF".
    if (value.type() == Value::Type::Bytes)
        return QString::fromLatin1(value.toBytes().toHex().toUpper());
    return value.toString();
}

// The value a typed text stands for: a short binary cell is typed as the hexadecimal it shows.
Value typedValue(const QString& text, FieldType type)
{
    // An empty text gives a default Value, which is NULL, so clearing a cell stores NULL.
    if (text.isEmpty())
        return {};
    if (type != FieldType::Raw)
        return Value::fromText(text);
    // Only whole byte pairs pass: "0aFF" becomes two bytes, while "ABC" (odd length) or "G1" is
    // refused.
    static const QRegularExpression hex(QStringLiteral("^(?:[0-9A-Fa-f]{2})+$"));
    if (!hex.match(text).hasMatch())
        throw Error(QStringLiteral("'%1' is not hexadecimal: two digits 0-9 or A-F for each byte").arg(text));
    return Value::fromBytes(QByteArray::fromHex(text.toLatin1()));
}

} // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

void GridModel::setDataset(Dataset* dataset)
{
    // Cuts every connection from the old dataset to this model, so its later signals no longer
    // reach it.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &Dataset::resultAboutToReset, this, &GridModel::beginReset);
        connect(dataset, &Dataset::resultReset, this, &GridModel::reset);
        connect(dataset, &Dataset::rowsAboutToBeInserted, this,
                [this](int first, int last) { announce([&] { beginInsertRows({}, first, last); }); });
        connect(dataset, &Dataset::rowsInserted, this, &GridModel::onRowsInserted);
        connect(dataset, &Dataset::rowsAboutToBeRemoved, this,
                [this](int first, int last) { announce([&] { beginRemoveRows({}, first, last); }); });
        connect(dataset, &Dataset::rowsRemoved, this, &GridModel::onRowsRemoved);
        connect(dataset, &Dataset::rowChanged, this, [this](int row) {
            // A change to a row the model has not counted yet is ignored; otherwise the whole row
            // is repainted.
            if (row >= 0 && row < m_rows)
                announce([&] { emit dataChanged(index(row, 0), index(row, m_columns - 1)); });
        });
        // The pointer to a dataset is null by the time it sends destroyed(): the reset empties the grid.
        connect(dataset, &QObject::destroyed, this, &GridModel::reset);
    }
    // Resets even for the same or a null dataset, so the counts match the new source at once.
    reset();
}

void GridModel::beginReset()
{
    // reset() calls beginReset itself, so destroyed() and setDataset still get a begin/end pair;
    // this flag keeps a reset the dataset already announced from beginning twice.
    if (m_resetting)
        return;
    m_resetting = true;
    announce([this] { beginResetModel(); });
}

// The model keeps its own counts and moves them only between the begin and end notifications, so views
// never see rows the dataset has not announced.
void GridModel::reset()
{
    beginReset();
    m_resetting = false;
    // An inactive or vanished dataset shows as an empty grid.
    m_rows = m_dataset && m_dataset->isActive() ? m_dataset->recordCount() : 0;
    m_columns = m_dataset && m_dataset->isActive() ? m_dataset->fieldCount() : 0;
    announce([this] { endResetModel(); });
}

void GridModel::onRowsInserted(int first, int last)
{
    // The range is inclusive: rows 5 to 9 add 5.
    m_rows += last - first + 1;
    announce([this] { endInsertRows(); });
}

void GridModel::onRowsRemoved(int first, int last)
{
    m_rows -= last - first + 1;
    announce([this] { endRemoveRows(); });
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return {};
    const FieldType type = m_dataset->fieldInfo(index.column()).type;
    if (role == Qt::TextAlignmentRole) {
        const bool number = type == FieldType::Number || type == FieldType::Integer || type == FieldType::Float;
        return int(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != NullRole)
        return {};
    // The record being edited or inserted shows its field buffer, so typed values appear before
    // they are posted.
    const Value& value =
        isEditing(index.row()) ? m_dataset->field(index.column()).value() : m_dataset->cell(index.row(), index.column());
    if (role == NullRole)
        return value.isNull();
    return cellText(value, type);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Row headers number rows from 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (!m_dataset || section < 0 || section >= m_columns)
        return {};
    return m_dataset->fieldInfo(section).name;
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Large-object columns are never editable, since the grid shows only their type name.
    if (isCell(index) && m_dataset->canModify() && !isLobType(m_dataset->fieldInfo(index.column()).type))
        f |= Qt::ItemIsEditable;
    return f;
}

// A cell of this model that the dataset holds too; the root index is none.
bool GridModel::isCell(const QModelIndex& index) const
{
    // A valid index already has a non-negative row and column, so only the upper bounds are
    // tested, against the dataset itself rather than the cached counts.
    return m_dataset && index.isValid() && index.model() == this && index.row() < m_dataset->recordCount()
        && index.column() < m_dataset->fieldCount();
}

bool GridModel::isEditing(int row) const
{
    const Dataset::State state = m_dataset->state();
    return (state == Dataset::State::Edit || state == Dataset::State::Insert) && m_dataset->recNo() == row;
}

int GridModel::editingRow() const
{
    return m_dataset && isEditing(m_dataset->recNo()) ? m_dataset->recNo() : -1;
}

bool GridModel::endEditing()
{
    m_lastError.clear();
    // With no row in edit, there is nothing to post, and the call succeeds with lastError empty.
    if (editingRow() < 0)
        return true;
    try {
        m_dataset->endEditing();
        return true;
    } catch (const Error& e) {
        m_lastError = e.message();
        return false;
    }
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!isCell(index) || role != Qt::EditRole)
        return false;
    m_lastError.clear();
    try {
        // A record being edited or inserted collects its values until it is posted; any other record
        // takes the change at once, so nothing typed waits unseen in an edit buffer.
        const Value typed = typedValue(value.toString(), m_dataset->fieldInfo(index.column()).type);
        if (isEditing(index.row())) {
            m_dataset->field(index.column()).setValue(typed);
            announce([&] { emit dataChanged(index, index); });
            return true;
        }
        // Without an open edit, the change goes through a full move, edit, set and post cycle on
        // that row.
        m_dataset->setRecNo(index.row());
        m_dataset->edit();
        m_dataset->field(index.column()).setValue(typed);
        m_dataset->post();
        return true;
    } catch (const Error& e) {
        m_lastError = e.message();
        // A failed edit is cancelled so the row returns to its stored values; an insert stays open
        // with what was typed.
        if (m_dataset->state() == Dataset::State::Edit)
            m_dataset->cancel();
        return false;
    }
}

bool GridModel::canFetchMore(const QModelIndex& parent) const
{
    // Returns false while a notification is under way, so a view reacting to it cannot start a
    // nested fetch.
    return !parent.isValid() && m_announcing == 0 && m_dataset && m_dataset->isActive() && !m_dataset->allFetched();
}

void GridModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // With a fetcher installed, the rows arrive later through the dataset's insert signals, so
    // nothing is fetched here.
    if (m_fetcher) {
        m_fetcher();
        return;
    }
    m_lastError.clear();
    try {
        m_dataset->fetchMore();
    } catch (const Error& e) {
        m_lastError = e.message();
    }
}

} // namespace db
