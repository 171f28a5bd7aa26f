/*
 * TestHost answers ExecutionHost calls from public fields and records them in public lists. A test
 * sets fetch, update, answers, batch, go and errorBoxMs before driving an executor, then reads
 * panels, running, progress, logs, history, errors and the other lists afterwards. The host owns
 * the session and runs its result query on it. Its grid model stays attached to that query except
 * between detachResult and attachResult. Program launches go to a RecordingLauncher, which records
 * each request instead of starting anything.
 */
#pragma once
// A worksheet stand-in for executor tests: a local session with its result query, recorded status
// panels, logs, history, editor appends and dialogs answered from a script.
#include "db/gridmodel.h"
#include "db/query.h"
#include "db/session.h"
#include "worksheet/executionhost.h"
#include "worksheet/sqlexecutor.h"
#include "worksheet/workstationcommand.h"
#include "common/tempfolder.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTest>

// Each call appends one string tagged "start:", "shell:" or "sh:" to calls and reports 0, so a
// test can compare the exact order of launches.
class RecordingLauncher : public WorkstationLauncher {
public:
    int startProgram(const QString& commandLine) override { calls << QStringLiteral("start:") + commandLine; return 0; }
    int shellOperation(const QString& operation, const QString& file, const QString& parameters,
                       const QString& folder) override
    {
        // The four arguments are joined by '|', so an empty one still shows as two adjacent bars,
        // e.g. "shell:open|a.txt||".
        calls << QStringLiteral("shell:%1|%2|%3|%4").arg(operation, file, parameters, folder);
        return 0;
    }
    int runShell(const QString& command) override { calls << QStringLiteral("sh:") + command; return 0; }
    QStringList calls;
};

class TestHost : public ExecutionHost {
public:
    struct Log {
        QString statement;
        int status;
        QString info;
    };

    // query is built from owned.get() in the initializer list, which works only because owned is
    // declared before query and members initialize in declaration order.
    explicit TestHost(std::unique_ptr<db::Session> s) : owned(std::move(s)), query(owned.get())
    {
        grid.setDataset(&query);
    }

    db::Session* session() override { return owned.get(); }
    db::Query* resultQuery() override { return &query; }
    int fetchRows() const override { return fetch; }
    bool updateMode() const override { return update; }
    void setStatusText(int panel, const QString& text) override { panels[panel] = text; }
    void showResultPage() override {}
    // Between detachResult and attachResult the grid has no dataset, so a test can check what the
    // executor does while the result is let go.
    void detachResult() override { grid.setDataset(nullptr); }
    void attachResult() override { grid.setDataset(&query); }
    void releaseBookmarks() override {}
    void fetchServerOutput() override {}
    void setRunning(bool on) override { running << on; }
    void setProgress(int done, int total) override { progress << QStringLiteral("%1/%2").arg(done).arg(total); }
    void setLastStatement(const QString& text) override { last = text; }
    void appendToEditor(const QString& text) override { editor << text; }
    void openTool(const QString& tool, const QString& argument) override { tools << tool + u'|' + argument; }
    WorkstationLauncher& launcher() override { return launch; }
    void addActivityLog(const QString&, const QString& statement, int status, const QString& info) override
    {
        logs.append({statement, status, info});
    }
    void addExecutedSql(const QString& text) override { history << text; }
    void showError(const QString& message, const QString& title) override
    {
        errors << title + u':' + message;
        // The error window is modal: the event loop runs on while it shows.
        if (errorBoxMs > 0)
            QTest::qWait(errorBoxMs);
    }
    void inform(const QString& message) override { informs << message; }
    DialogService::Answer ask(const QString& message, bool) override
    {
        questions << message;
        // Scripted answers are used in order, one per question; once the list is empty every
        // further question gets No.
        return answers.isEmpty() ? DialogService::Answer::No : answers.takeFirst();
    }
    bool askBatchParameters(BatchParameters& p) override
    {
        // The caller's parameters are overwritten with batch, and go is returned as the dialog's
        // outcome.
        p = batch;
        return go;
    }

    std::unique_ptr<db::Session> owned;
    db::Query query;
    db::GridModel grid;
    RecordingLauncher launch;
    int fetch = 30;
    bool update = false;
    // setStatusText indexes this array directly, so panel numbers must stay within 0 to 3.
    QString panels[4];
    QList<bool> running;
    QStringList progress;
    QString last;
    QStringList editor;
    QStringList tools;
    QList<Log> logs;
    QStringList history;
    QStringList errors;
    QStringList informs;
    QStringList questions;
    QList<DialogService::Answer> answers;
    BatchParameters batch{QStringLiteral("10_15_30"), QStringLiteral(";"), QStringLiteral("0")};
    bool go = true;
    // When above zero, showError waits this many milliseconds with the event loop running.
    int errorBoxMs = 0;
};
