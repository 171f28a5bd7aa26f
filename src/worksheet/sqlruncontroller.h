#pragma once
// The window side of a worksheet's statement executor: the execution commands of its tool bars and
// menus, Commit and Rollback, the grid's update mode and cancelling, and the executor's host, which
// shows the running work in the worksheet's panels, grid and actions. The executor itself belongs to
// the worksheet's session and runs the statements on its worker, so the window keeps answering.
#include "worksheet/desktoplauncher.h"
#include "worksheet/executionhost.h"
#include "worksheet/sqlexecutor.h"

#include <QObject>
#include <QString>
#include <functional>

class QProgressBar;
class Tfmsql;

class SqlRunController : public QObject, public ExecutionHost {
    Q_OBJECT
public:
    explicit SqlRunController(Tfmsql& worksheet);
    ~SqlRunController() override;

    // acexecsql, acexestatement, acexeline, acexecbatch.
    void executeSelected();
    void executeStatement();
    void executeLine();
    void executeBatch();

    // accommit, acrollback. With `failure` (the close question) they wait for the server and put the
    // error there instead of showing it; without it they run in the background and return at once.
    bool commit(QString* failure = nullptr);
    bool rollback(QString* failure = nullptr);

    // btmode: results opened from now on are editable with cached changes.
    void setUpdateMode(bool on);
    // Breaks the statement that is running.
    void cancel();
    bool isRunning() const;
    // Before the worksheet closes: while a statement runs, asks whether to cancel it, and waits for it.
    // False when the user wants to keep the worksheet open.
    bool prepareClose();
    // The grid's next step of rows, as it scrolls; the navigator's Last: every row fetched, the full count
    // shown. Both fetch on the worker, like a statement.
    void fetchMore();
    void fetchLast();

    SqlExecutor& executor();
    // Where the batch parameters come from; the batch parameter dialog unless replaced (tests).
    void setBatchParameterSource(std::function<bool(BatchParameters&)> source) { m_batchSource = std::move(source); }

    // ExecutionHost
    db::Session* session() override;
    db::Query* resultQuery() override;
    int fetchRows() const override;
    bool updateMode() const override { return m_updateMode; }
    void setStatusText(int panel, const QString& text) override;
    void showResultPage() override;
    void detachResult() override;
    void attachResult() override;
    void releaseBookmarks() override;
    void fetchServerOutput() override {}
    void setRunning(bool running) override;
    void setProgress(int done, int total) override;
    void setLastStatement(const QString& text) override;
    void appendToEditor(const QString& text) override;
    void openTool(const QString& tool, const QString& argument) override;
    WorkstationLauncher& launcher() override { return m_launcher; }
    void addActivityLog(const QString& kind, const QString& statement, int status, const QString& info) override;
    void addExecutedSql(const QString& text) override;
    void showError(const QString& message, const QString& title) override;
    void inform(const QString& message) override;
    DialogService::Answer ask(const QString& message, bool withCancel) override;
    bool askBatchParameters(BatchParameters& parameters) override;

private:
    QString editorSelectionOrText() const;

    Tfmsql& m_worksheet;
    bool m_updateMode = false;
    DesktopLauncher m_launcher;
    QProgressBar* m_progress = nullptr;
    std::function<bool(BatchParameters&)> m_batchSource;
};
