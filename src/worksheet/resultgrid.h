#pragma once
// The worksheet's result grid (dgecho): a table view that behaves as a data-aware grid does. Ctrl+End
// goes to the last row of the whole result, not of the rows fetched so far; leaving the row that is being
// inserted or edited ends that edit, so a new row the user never filled in goes away instead of waiting
// to be posted. Rows that arrive while the grid shows the end keep the row numbers beside their cells.
// Cells are painted in the scheme's colours (odd and even columns, the selection), NULL greyed as
// "(null)" so it differs from an empty text; Ctrl+C copies the selection as spreadsheet cells,
// Ctrl+Shift+C with the column titles.
#include "editor/colorscheme.h"

#include <QTableView>

class ResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget* parent = nullptr);

    // The scheme's grid colours and font; the grid repaints.
    void setColors(const GridColorScheme& colors);
    const GridColorScheme& colors() const { return m_colors; }
    void setGridFont(const QFont& font);
    // The selection (or the current cell) as TAB-separated text, for the clipboard.
    QString selectionText(bool withTitles) const;
    void copySelection(bool withTitles) const;

signals:
    // Ctrl+End: the navigator's Last, which fetches the rest of the result on the worker.
    void lastRowRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;

private:
    void endEditingOffCurrentRow();

    GridColorScheme m_colors;
};
