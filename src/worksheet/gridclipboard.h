#pragma once
// A grid selection as the text spreadsheets paste as cells: one line per row, cells separated by TAB,
// optionally the column titles first. A value holding a TAB, a line break or a leading quote is put in
// quotes with its quotes doubled, as spreadsheets write and read it; NULL is an empty cell.
#include <QList>
#include <QString>

#include <functional>

namespace GridClipboard {

// The text of one cell and whether it is NULL.
struct Cell {
    QString text;
    bool null = false;
};

// `rows` and `columns` are the selected rows and columns in the order shown; `selected` says whether a
// cell of that grid is part of the selection (cells of the grid that are not give empty cells).
QString SelectionText(const QList<int>& rows, const QList<int>& columns,
                      const std::function<bool(int row, int column)>& selected,
                      const std::function<Cell(int row, int column)>& cell,
                      const std::function<QString(int column)>& title, bool withTitles);
// One value as a spreadsheet cell.
QString CellText(const QString& value);

} // namespace GridClipboard
