#include "worksheet/resultnavigator.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "db/dberror.h"
#include "db/query.h"
#include "worksheet/resultgrid.h"
#include "worksheet/sqlruncontroller.h"

#include <QAbstractItemModel>
#include <QTableView>
#include <utility>

ResultNavigator::ResultNavigator(SqlRunController& run, ResultGrid& view, db::Query& result, QWidget* parent)
    : QToolBar(parent)
    , m_run(run)
    , m_view(view)
    , m_result(result)
{
    setObjectName(QStringLiteral("dnmain"));
    auto add = [this](const char* name, const QString& text, void (ResultNavigator::*slot)()) {
        QAction* a = addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add("dnfirst", QStringLiteral("|<"), &ResultNavigator::first)->setToolTip(QStringLiteral("First"));
    add("dnprior", QStringLiteral("<"), &ResultNavigator::prior)->setToolTip(QStringLiteral("Prior"));
    add("dnnext", QStringLiteral(">"), &ResultNavigator::next)->setToolTip(QStringLiteral("Next"));
    QAction* lastAction = add("dnlast", QStringLiteral(">|"), &ResultNavigator::last);
    lastAction->setToolTip(QStringLiteral("Last"));
    m_insert = add("dninsert", QStringLiteral("+"), &ResultNavigator::insertRecord);
    m_insert->setToolTip(QStringLiteral("Insert"));
    m_delete = add("dndelete", QStringLiteral("-"), &ResultNavigator::deleteRecord);
    m_delete->setToolTip(QStringLiteral("Delete"));
    // Through the action, so the key waits as the button does while the worksheet is busy.
    connect(&view, &ResultGrid::lastRowRequested, lastAction, &QAction::trigger);
    connect(&m_run.executor(), &SqlExecutor::lastFetched, this, [this] { moveTo(m_result.recordCount() - 1); });
    if (QAbstractItemModel* model = m_view.model()) {
        // Queued: the view takes in the new rows first.
        connect(model, &QAbstractItemModel::rowsInserted, this, &ResultNavigator::moveToWantedRow, Qt::QueuedConnection);
        connect(model, &QAbstractItemModel::modelReset, this, [this] { m_wantedRow = -1; });
    }
    connect(&m_run.executor(), &SqlExecutor::busyChanged, this, &ResultNavigator::updateActions);
    updateActions();
}

int ResultNavigator::currentRow() const
{
    return m_view.currentIndex().isValid() ? m_view.currentIndex().row() : 0;
}

void ResultNavigator::moveTo(int row)
{
    QAbstractItemModel* model = m_view.model();
    if (!model)
        return;
    m_wantedRow = -1;
    // Moving past the rows shown asks the model for the next step, as scrolling does. The step comes on
    // the worksheet's worker: the move is made when its rows arrive.
    if (row >= model->rowCount() && model->canFetchMore({})) {
        model->fetchMore({});
        if (row >= model->rowCount()) {
            m_wantedRow = row;
            return;
        }
    }
    row = std::clamp(row, 0, std::max(model->rowCount() - 1, 0));
    if (model->rowCount() == 0)
        return;
    const int column = m_view.currentIndex().isValid() ? m_view.currentIndex().column() : 0;
    m_view.setCurrentIndex(model->index(row, column));
    m_view.scrollTo(model->index(row, column));
}

void ResultNavigator::moveToWantedRow()
{
    if (m_wantedRow < 0 || !m_view.model())
        return;
    moveTo(std::min(std::exchange(m_wantedRow, -1), m_view.model()->rowCount() - 1));
}

void ResultNavigator::last()
{
    if (!m_result.isActive())
        return;
    // As moving does, Last ends the edit of the row the user is on first (a blank new row goes).
    try {
        m_result.endEditing();
    } catch (const db::Error& e) {
        ShowError(e.message());
        return;
    }
    if (m_result.allFetched()) {
        moveTo(m_result.recordCount() - 1);
        m_run.setStatusText(1,
                            MessageText("fmsql.records", "<1> record(s)", {QString::number(m_result.recordCount())}));
        return;
    }
    m_run.fetchLast();
}

void ResultNavigator::insertRecord()
{
    try {
        if (m_result.recordCount() > 0)
            m_result.setRecNo(currentRow());
        m_result.insert();
    } catch (const db::Error& e) {
        ShowError(e.message());
        return;
    }
    // What the user types next belongs in the new row: the keyboard goes to its first cell.
    QAbstractItemModel* model = m_view.model();
    if (!model)
        return;
    const QModelIndex first = model->index(m_result.recNo(), 0);
    m_view.setCurrentIndex(first);
    m_view.scrollTo(first);
    m_view.setFocus(Qt::OtherFocusReason);
}

void ResultNavigator::deleteRecord()
{
    if (m_result.recordCount() == 0)
        return;
    try {
        m_result.setRecNo(currentRow());
        m_result.deleteRecord();
    } catch (const db::Error& e) {
        ShowError(e.message());
    }
}

void ResultNavigator::updateActions()
{
    const bool idle = !m_run.isRunning();
    for (QAction* a : actions())
        a->setEnabled(idle);
    m_insert->setEnabled(idle && m_result.canModify());
    m_delete->setEnabled(idle && m_result.canModify());
}
