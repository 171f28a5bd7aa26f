#include "worksheet/resultgrid.h"

#include "app/dialogs.h"
#include "db/gridmodel.h"
#include "editor/skycolors.h"
#include "worksheet/gridclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <set>

namespace {

// Paints a cell on its column's colour (the first, third, ... column in the odd colour), a selected cell
// in the selection colour, and NULL as a greyed "(null)".
class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(ResultGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridColorScheme& colors = m_grid.colors();
        const bool selected = option.state & QStyle::State_Selected;
        const SkyColor background = selected ? colors.selected
                                             : (index.column() % 2 == 0 ? colors.oddColumn : colors.evenColumn);
        painter->fillRect(option.rect, SkyColors::toQColor(background, option.palette));
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        // The cell's colour is painted already; the style draws only the text and the focus frame.
        cell.state &= ~QStyle::State_Selected;
        cell.backgroundBrush = Qt::NoBrush;
        cell.palette.setColor(QPalette::Text, SkyColors::toQColor(colors.font, option.palette));
        if (index.data(db::GridModel::NullRole).toBool()) {
            cell.text = QStringLiteral("(null)");
            cell.palette.setColor(QPalette::Text, option.palette.color(QPalette::Disabled, QPalette::Text));
            cell.font.setItalic(true);
        } else {
            // A value's line breaks would hide everything after them in a one-line cell.
            cell.text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    }

private:
    ResultGrid& m_grid;
};

} // namespace

ResultGrid::ResultGrid(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new CellDelegate(*this));
}

void ResultGrid::setColors(const GridColorScheme& colors)
{
    m_colors = colors;
    QPalette p = palette();
    p.setColor(QPalette::Base, SkyColors::toQColor(colors.background, QApplication::palette()));
    p.setColor(QPalette::Text, SkyColors::toQColor(colors.font, QApplication::palette()));
    setPalette(p);
    viewport()->update();
}

void ResultGrid::setGridFont(const QFont& font)
{
    setFont(font);
    verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
}

QString ResultGrid::selectionText(bool withTitles) const
{
    const QAbstractItemModel* m = model();
    if (!m)
        return {};
    QModelIndexList cells = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    if (cells.isEmpty() && currentIndex().isValid())
        cells.append(currentIndex());
    if (cells.isEmpty())
        return {};
    std::set<int> rowSet;
    std::set<int> columnSet;
    std::set<std::pair<int, int>> chosen;
    for (const QModelIndex& cell : std::as_const(cells)) {
        rowSet.insert(cell.row());
        columnSet.insert(cell.column());
        chosen.insert({cell.row(), cell.column()});
    }
    // Columns in the order the header shows them, which the user may have changed by dragging.
    QList<int> columns(columnSet.begin(), columnSet.end());
    std::sort(columns.begin(), columns.end(),
              [this](int a, int b) { return horizontalHeader()->visualIndex(a) < horizontalHeader()->visualIndex(b); });
    const QList<int> rows(rowSet.begin(), rowSet.end());
    return GridClipboard::SelectionText(
        rows, columns, [&chosen](int row, int column) { return chosen.count({row, column}) > 0; },
        [m](int row, int column) {
            const QModelIndex index = m->index(row, column);
            return GridClipboard::Cell{index.data(Qt::EditRole).toString(), index.data(db::GridModel::NullRole).toBool()};
        },
        [m](int column) { return m->headerData(column, Qt::Horizontal).toString(); }, withTitles);
}

void ResultGrid::copySelection(bool withTitles) const
{
    const QString text = selectionText(withTitles);
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void ResultGrid::keyPressEvent(QKeyEvent* event)
{
    const bool copy = event->matches(QKeySequence::Copy);
    const bool copyWithTitles = event->key() == Qt::Key_C
        && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if (copy || copyWithTitles) {
        copySelection(copyWithTitles);
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::MoveToEndOfDocument) && model()) {
        emit lastRowRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Queued: removing the row being left while the selection model still announces the move would
    // hand the rest of that announcement indexes that no longer hold.
    if (previous.isValid() && current.row() != previous.row())
        QMetaObject::invokeMethod(this, &ResultGrid::endEditingOffCurrentRow, Qt::QueuedConnection);
}

// Scrolled to the end, the grid puts the last row at the bottom, the first row shown cut at the top.
// Rows that arrive then (a fetch step) end that: the rows move to whole rows at once, but the row numbers
// stayed painted where they were, off from their cells by the cut part of a row. Both are painted anew.
void ResultGrid::updateGeometries()
{
    const int offset = verticalHeader()->offset();
    QTableView::updateGeometries();
    if (verticalHeader()->offset() != offset) {
        verticalHeader()->viewport()->update();
        viewport()->update();
    }
}

void ResultGrid::endEditingOffCurrentRow()
{
    auto* grid = qobject_cast<db::GridModel*>(model());
    if (!grid)
        return;
    const int row = grid->editingRow();
    if (row < 0 || !currentIndex().isValid() || currentIndex().row() == row)
        return;
    if (!grid->endEditing())
        ShowError(grid->lastError());
}
