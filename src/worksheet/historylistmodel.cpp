/*
 * A table model over shared HistoryRecords, with one tick per row. The text column formats only
 * the rows the view asks for, through history helpers, and reads only a bounded number of bytes
 * for tool tips and previews. setRecords() resets the records and the ticks together, and toggle()
 * is the one place a tick changes and the view is told.
 */
#include "worksheet/historylistmodel.h"

#include "platform/codec.h"

namespace {

// The bytes of a record the preview and the tool tip show at most: a statement of gigabytes would
// stall the window.
constexpr qint64 kPreviewBytes = 1024 * 1024;
constexpr qint64 kTipBytes = 64 * 1024;

} // namespace

HistoryListModel::HistoryListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void HistoryListModel::setRecords(std::shared_ptr<const HistoryRecords> records)
{
    beginResetModel();
    m_records = std::move(records);
    // The tick list sets the row count. With no records there are zero rows, so checkIndex in
    // data() rejects every index before m_records is touched.
    m_ticks.assign(m_records ? m_records->size() : 0, false);
    endResetModel();
}

void HistoryListModel::clear()
{
    setRecords(nullptr);
}

int HistoryListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_ticks.size());
}

int HistoryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant HistoryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    switch (index.column()) {
    case NumberColumn:
        // Row numbers count from 0, the same as the row index.
        if (role == Qt::DisplayRole)
            return row;
        break;
    case TickColumn:
        if (role == Qt::CheckStateRole)
            return isTicked(row) ? Qt::Checked : Qt::Unchecked;
        break;
    case TextColumn:
        if (role == Qt::DisplayRole)
            return history::ListLine(*m_records, std::size_t(row));
        if (role == Qt::ToolTipRole)
            return history::RecordHead(*m_records, std::size_t(row), kTipBytes);
        break;
    default:
        break;
    }
    return {};
}

QVariant HistoryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Horizontal titles are empty; other roles and the vertical header fall back to the base
    // class.
    return QString();
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const
{
    // The tick is drawn from CheckStateRole but toggled by the window when its cell is chosen, as
    // the view's own check handling would toggle it a second time.
    return QAbstractTableModel::flags(index);
}

bool HistoryListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)
        || index.column() != TickColumn || role != Qt::CheckStateRole)
        return false;
    const bool ticked = value.toInt() == Qt::Checked;
    // Asking for the state the tick already has changes nothing and emits nothing, yet setData()
    // still reports success.
    if (ticked != isTicked(index.row()))
        toggle(index.row());
    return true;
}

void HistoryListModel::toggle(int row)
{
    // No bounds check here: the row must be below rowCount().
    m_ticks[std::size_t(row)] = !m_ticks[std::size_t(row)];
    const QModelIndex cell = index(row, TickColumn);
    emit dataChanged(cell, cell, {Qt::CheckStateRole});
}

QString HistoryListModel::statement(int row) const
{
    // Reads and decodes the whole record, even one that was left in its file.
    return history::StatementOf(history::RecordText(*m_records, std::size_t(row)));
}

QString HistoryListModel::preview(int row) const
{
    // Only the first kPreviewBytes are read, cut at a character boundary, before decoding, so a
    // huge record is never loaded whole for the preview.
    return history::StatementOf(platform::decodeText(m_records->bytes(std::size_t(row), kPreviewBytes), platform::TextOrigin::Own).text);
}

QStringList HistoryListModel::tickedStatements() const
{
    QStringList statements;
    for (std::size_t row = 0; row < m_ticks.size(); ++row) {
        if (m_ticks[row])
            statements.append(statement(int(row)));
    }
    return statements;
}
