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
    static constexpr int kMargin = 3;

public:
    explicit CellDelegate(ResultGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    // Drawn by hand, not through the style: the style lays every cell's text out as a paragraph, which
    // takes a full grid window well past a frame's time.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const GridColorScheme& colors = m_grid.colors();
        const bool selected = option.state & QStyle::State_Selected;
        const SkyColor background = selected ? colors.selected
                                             : (index.column() % 2 == 0 ? colors.oddColumn : colors.evenColumn);
        painter->fillRect(option.rect, SkyColors::toQColor(background, option.palette));

        const bool null = index.data(db::GridModel::NullRole).toBool();
        QString text = null ? QStringLiteral("(null)") : index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            // A value's line breaks would hide everything after them in a one-line cell.
            if (!null)
                text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            QFont font = option.font;
            font.setItalic(null);
            // The view measured its font once for every cell; only the italic NULL needs its own.
            const QFontMetrics metrics = null ? QFontMetrics(font) : option.fontMetrics;
            const QRect room = option.rect.adjusted(kMargin, 0, -kMargin, 0);
            const int width = metrics.horizontalAdvance(text);
            const bool fits = width <= room.width();
            int x = room.left();
            if (fits && (index.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight))
                x = room.right() + 1 - width;
            const int y = room.top() + (room.height() - metrics.height()) / 2 + metrics.ascent();
            // Only a text too long for its cell needs a clip, which costs more than the text itself.
            if (!fits) {
                painter->save();
                painter->setClipRect(room, Qt::IntersectClip);
            }
            const QFont before = painter->font();
            const QPen pen = painter->pen();
            painter->setFont(font);
            painter->setPen(null ? option.palette.color(QPalette::Disabled, QPalette::Text)
                                 : SkyColors::toQColor(colors.font, option.palette));
            painter->drawText(QPoint(x, y), text);
            if (fits) {
                painter->setFont(before);
                painter->setPen(pen);
            } else {
                painter->restore();
            }
        }
        if (option.state & QStyle::State_HasFocus) {
            painter->save();
            painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
            painter->restore();
        }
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
