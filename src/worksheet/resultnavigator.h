#pragma once
// The result grid's navigator (dnmain): First, Prior, Next and Last move the grid's current row, Insert
// and Delete change an editable result. Last (also the grid's Ctrl+End) fetches every row on the
// worksheet's worker, so a long result never freezes the window, and the status bar then shows the full
// count.
#include <QToolBar>

class QTableView;
class ResultGrid;
class SqlRunController;
namespace db {
class Query;
}

class ResultNavigator : public QToolBar {
    Q_OBJECT
public:
    ResultNavigator(SqlRunController& run, ResultGrid& view, db::Query& result, QWidget* parent = nullptr);

    void moveTo(int row);
    void first() { moveTo(0); }
    void prior() { moveTo(currentRow() - 1); }
    void next() { moveTo(currentRow() + 1); }
    void last();
    void insertRecord();
    void deleteRecord();

private:
    int currentRow() const;
    void updateActions();
    void moveToWantedRow();

    SqlRunController& m_run;
    QTableView& m_view;
    db::Query& m_result;
    QAction* m_insert = nullptr;
    QAction* m_delete = nullptr;
    int m_wantedRow = -1; // a move waiting for the rows it goes to
};
