/*
 * Moves the focused row of a QListWidget by taking it out and reinserting it at the new index,
 * then makes it the only current row. Deleting a selected item removes it from its list.
 */
#include "transfer/listtools.h"

#include <QListWidget>

void MoveListItem(QListWidget* list, ListMove move)
{
    const int from = list->currentRow();
    if (from < 0)
        return;
    const int last = list->count() - 1;
    int to = from;
    switch (move) {
    case ListMove::Up: to = from - 1; break;
    case ListMove::Down: to = from + 1; break;
    case ListMove::Top: to = 0; break;
    case ListMove::Bottom: to = last; break;
    }
    // Up from row 0 gives -1 and Down from the last row gives count, so both are ignored.
    if (to < 0 || to > last || to == from)
        return;
    QListWidgetItem* item = list->takeItem(from);
    list->insertItem(to, item);
    list->clearSelection();
    list->setCurrentRow(to);
}

void DeleteSelectedListItems(QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    for (QListWidgetItem* item : selected)
        delete item;
}
