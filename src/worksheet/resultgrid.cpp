#include "worksheet/resultgrid.h"

#include "app/dialogs.h"
#include "db/gridmodel.h"

#include <QHeaderView>
#include <QKeyEvent>

ResultGrid::ResultGrid(QWidget* parent) : QTableView(parent) {}

void ResultGrid::keyPressEvent(QKeyEvent* event)
{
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
