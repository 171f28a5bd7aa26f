#pragma once
// What a tool window may use of the worksheet that opened it: the worksheet's session and the query
// objects it lends, its labels and settings, its current editor as a target, the statement runner for
// tool windows and the logs, and the one way to run work on the session off the window's thread.
// A tool window takes a WorksheetContext& (never a worksheet), so its test hands it a recording context.
//
//     Tfmthing::Tfmthing(WorksheetContext& context, const QString& argument, QWidget* parent);
//     if (context.isLocal()) { inform(MessageText("fmsql.plnot", "...")); return; } // Oracle dictionary only
//     db::Query& list = *context.quget();
//     list.setSql(text);                                    // set up on the window's thread
//     context.run([&list] { list.open(); },                 // on the session's worker; Cancel breaks it
//                 [this](const QString& error) {            // back on the window's thread
//                     if (error.isEmpty()) showList(); else ShowError(error);
//                 });
//     context.RunSqlForWindow(*context.quget(), ddl, true, false); // logged and recorded like typed SQL
//     context.replaceEditorText(context.editorText() + "\r\n\r\n\r\n" + text, -1);
#include <QString>

#include <functional>

namespace db {
class Query;
class Session;
class StoredProc;
} // namespace db

class WorksheetContext {
public:
    // What work given to run() reads besides the session. The result query is shown by the worksheet's
    // grid, which lets go of it while such work runs and shows it again (with every row) afterwards.
    enum class RunUses { Session, Result };

    virtual ~WorksheetContext() = default;

    // The session and the query objects on it; all null on the editor-only worksheet. quget, quget1 and
    // quget2 are lent to tool windows; quplan serves Explain Plan, spdbms the server output.
    virtual db::Session* session() const = 0;
    virtual db::Query* quget() const = 0;
    virtual db::Query* quget1() const = 0;
    virtual db::Query* quget2() const = 0;
    virtual db::Query* quplan() const = 0;
    virtual db::StoredProc* spdbms() const = 0;
    // The query behind the result grid (qumain); read it only inside work run with RunUses::Result.
    virtual db::Query* resultQuery() const = 0;

    // server + "(" + worksheet number + ")", e.g. "ORCL(2)"; the upper-cased user; the settings section
    // "ORCL:Var"; the server's major version ("9" when unknown); rows per fetch step (-1 = all).
    virtual QString databaseLabel() const = 0;
    virtual QString userLabel() const = 0;
    virtual QString connectionSection() const = 0;
    virtual QString serverVersion() const = 0;
    virtual int fetchRows() const = 0;
    // A local (SQLite) session: windows that need the Oracle dictionary refuse with "fmsql.plnot".
    virtual bool isLocal() const = 0;

    // The current editor as a target: its text; inserting at the caret (replacing the selection);
    // replacing the whole text as one undo step, the caret then at column 1 of `caretLine` (counted
    // from 1; -1 is the last line, -2 the one before; 0 leaves the caret where the editor puts it).
    virtual QString editorText() const = 0;
    virtual void insertAtCaret(const QString& text) = 0;
    virtual void replaceEditorText(const QString& text, int caretLine) = 0;

    // Runs a tool window's statement on `query` with the worksheet's logging and history, waiting while
    // the windows keep painting. Returns the bare error message, empty on success.
    virtual QString RunSqlForWindow(db::Query& query, const QString& text, bool showErrors, bool openAsQuery) = 0;
    // Appends to the activity log (status as TSQLD01::ActivityStatus); a null `writeBack` takes the
    // program's setting.
    virtual void AddActivityLog(const QString& kind, const QString& statement, int status, const QString& info,
                                const QString& writeBack = QString()) = 0;
    // Records a successful statement in the executed-SQL history; a failed write goes to the error log.
    virtual void AddExecutedSQL(const QString& statement) = 0;
    // Compiles one object and reports the outcome; true when it compiled.
    virtual bool CompileObject(const QString& owner, const QString& type, const QString& name) = 0;

    // Runs `work` on the session's worker, then `done` on the window's thread with the work's error text
    // (empty on success; an exception escaping `work` becomes its message). Meanwhile the worksheet shows
    // it is busy: elapsed time, Cancel enabled, the commands that need the session disabled. Returns false,
    // calling neither, while the worksheet is busy already.
    virtual bool run(std::function<void()> work, std::function<void(const QString& error)> done,
                     RunUses uses = RunUses::Session) = 0;
    virtual bool isBusy() const = 0;
    // Breaks the running statement through the data layer, as the worksheet's Cancel does; the work then
    // ends with the server's error and `done` runs as usual.
    virtual void cancel() = 0;
    // Blocks until running work has ended and its `done` has run; the windows keep painting.
    virtual void wait() = 0;
};
