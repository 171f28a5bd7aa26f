#pragma once
// The tools of an ordered field list (export dialog, SQL Load): move the focused item one place, to the
// top or to the bottom, and delete the selected items. The focus follows a moved item.
class QListWidget;

enum class ListMove { Up, Down, Top, Bottom };

// Nothing happens without a focused item or when it is already at that edge.
void MoveListItem(QListWidget* list, ListMove move);
void DeleteSelectedListItems(QListWidget* list);
