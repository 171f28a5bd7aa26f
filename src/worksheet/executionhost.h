#pragma once
// What the statement executor needs from its worksheet: the session and result query, the status
// panels, the logs and history, the editor, and the dialogs. The worksheet's run controller implements
// it; tests implement it with a recording stand-in.
#include "app/dialogs.h"

#include <QString>

namespace db {
class Query;
class Session;
} // namespace db
class WorkstationLauncher;

// The parameters of a batch run as the user typed them; the error count is converted by the executor.
struct BatchParameters {
    QString tag;
    QString separator;
    QString errorCount;
};

class ExecutionHost {
public:
    virtual ~ExecutionHost() = default;

    virtual db::Session* session() = 0;
    // The query behind the result grid (qumain).
    virtual db::Query* resultQuery() = 0;
    // Rows per fetch step, -1 for all.
    virtual int fetchRows() const = 0;
    // Whether the next query opens editable with cached changes.
    virtual bool updateMode() const = 0;

    // Status panels 0 to 3.
    virtual void setStatusText(int panel, const QString& text) = 0;
    // Brings the SQL Result page forward unless the DBMS Output page is showing.
    virtual void showResultPage() = 0;
    // The grid lets go of the result while the worker changes it, and shows it again afterwards.
    virtual void detachResult() = 0;
    virtual void attachResult() = 0;
    virtual void releaseBookmarks() = 0;
    virtual void fetchServerOutput() = 0;
    // Running state: busy cursor over the results, actions that need the session disabled, Cancel on.
    virtual void setRunning(bool running) = 0;
    // Statement `done` of `total` in a batch; a total of 0 hides the progress.
    virtual void setProgress(int done, int total) = 0;

    virtual void setLastStatement(const QString& text) = 0;
    // Adds text to the current editor after two empty lines.
    virtual void appendToEditor(const QString& text) = 0;
    // A tool window asked for by CMD (FMSQLLOAD, FMFSTR) with its argument.
    virtual void openTool(const QString& tool, const QString& argument) = 0;
    virtual WorkstationLauncher& launcher() = 0;

    // Status as TSQLD01::ActivityStatus. The texts given here already have their passwords masked.
    virtual void addActivityLog(const QString& kind, const QString& statement, int status, const QString& info) = 0;
    virtual void addExecutedSql(const QString& text) = 0;

    virtual void showError(const QString& message, const QString& title) = 0;
    virtual void inform(const QString& message) = 0;
    virtual DialogService::Answer ask(const QString& message, bool withCancel) = 0;
    // Shows the batch parameter dialog; returns its go flag.
    virtual bool askBatchParameters(BatchParameters& parameters) = 0;
};
