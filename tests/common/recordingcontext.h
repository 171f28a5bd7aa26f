#pragma once
// A worksheet context for the tests of tool windows, so they need no main window and no worksheet. The
// test lends the session and the queries it wants; the editor is a real editor control, so what a tool
// does to it can be read back as a user would see it; statements for windows, log entries and history
// entries are recorded; run() runs on a real worker whose Cancel breaks the lent session's statement.
//
//     RecordingContext context;
//     context.lent.session = &session;
//     context.lent.result = &query;                  // what resultQuery() gives
//     Tfmexport dialog(context, &query);
//     ... EXPECT_EQ(context.editor.Text(), "...");
#include "app/worksheetcontext.h"
#include "editor/tmyeditor.h"
#include "worksheet/statementrunner.h"

#include <QList>
#include <QStringList>

class RecordingContext : public WorksheetContext {
public:
    struct Lent {
        db::Session* session = nullptr;
        db::Query* quget = nullptr;
        db::Query* quget1 = nullptr;
        db::Query* quget2 = nullptr;
        db::Query* quplan = nullptr;
        db::StoredProc* spdbms = nullptr;
        db::Query* result = nullptr;
    };

    RecordingContext();
    ~RecordingContext() override;

    db::Session* session() const override { return lent.session; }
    db::Query* quget() const override { return lent.quget; }
    db::Query* quget1() const override { return lent.quget1; }
    db::Query* quget2() const override { return lent.quget2; }
    db::Query* quplan() const override { return lent.quplan; }
    db::StoredProc* spdbms() const override { return lent.spdbms; }
    db::Query* resultQuery() const override { return lent.result; }
    QString databaseLabel() const override { return database; }
    QString userLabel() const override { return user; }
    QString connectionSection() const override { return section; }
    QString serverVersion() const override { return version; }
    int fetchRows() const override { return rows; }
    bool isLocal() const override { return local; }
    QString editorText() const override;
    void insertAtCaret(const QString& text) override;
    void replaceEditorText(const QString& text, int caretLine) override;
    // Runs the statement at once on the window's thread.
    QString RunSqlForWindow(db::Query& query, const QString& text, bool showErrors, bool openAsQuery) override;
    void AddActivityLog(const QString& kind, const QString& statement, int status, const QString& info,
                        const QString& writeBack = QString()) override;
    void AddExecutedSQL(const QString& statement) override;
    bool CompileObject(const QString& owner, const QString& type, const QString& name) override;
    bool run(std::function<void()> work, std::function<void(const QString& error)> done,
             RunUses uses = RunUses::Session) override;
    bool isBusy() const override;
    void cancel() override;
    void wait() override;

    Lent lent;
    QString database = QStringLiteral("ORCL(2)");
    QString user = QStringLiteral("SCOTT");
    QString section = QStringLiteral("ORCL:Var");
    QString version = QStringLiteral("11");
    int rows = 30;
    bool local = false;
    TmyEditor editor;
    // "RunSqlForWindow <text>", "AddActivityLog <kind> <status> <statement>", "AddExecutedSQL <text>",
    // "CompileObject <owner>.<name> <type>", "run", "cancel", in order.
    QStringList calls;
    // Work that reads the result query: true when its grid let go of it, false when it was given back.
    QList<bool> held;
    std::function<void(bool held)> onResultHeld;

private:
    void hold(bool on);

    StatementRunner m_runner;
};
