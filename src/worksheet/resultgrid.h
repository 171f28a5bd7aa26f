#pragma once
// The worksheet's result grid (dgecho): a table view that behaves as a data-aware grid does. Ctrl+End
// goes to the last row of the whole result, not of the rows fetched so far; leaving the row that is being
// inserted or edited ends that edit, so a new row the user never filled in goes away instead of waiting
// to be posted. Rows that arrive while the grid shows the end keep the row numbers beside their cells.
#include <QTableView>

class ResultGrid : public QTableView {
    Q_OBJECT
public:
    explicit ResultGrid(QWidget* parent = nullptr);

signals:
    // Ctrl+End: the navigator's Last, which fetches the rest of the result on the worker.
    void lastRowRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;

private:
    void endEditingOffCurrentRow();
};
