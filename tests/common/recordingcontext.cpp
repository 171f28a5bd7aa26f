/*
 * Implements RecordingContext. Editor calls go through the editortarget helpers to the real
 * editor, a window's statement runs at once on the given query, and logging calls append lines to
 * `calls`. run() hands work to a StatementRunner on the lent session. A run that uses the result
 * query calls hold(true) before it starts and hold(false) when it finishes; both are recorded in
 * `held` and passed to onResultHeld.
 */
#include "common/recordingcontext.h"

#include "common/guitest.h"
#include "db/dberror.h"
#include "db/query.h"
#include "worksheet/editortarget.h"

#include <memory>

namespace {

// The editor is a widget: the application comes first, also where a fixture's members are made before
// its constructor runs.
QWidget* applicationFirst()
{
    testApplication();
    return nullptr;
}

} // namespace

RecordingContext::RecordingContext()
    : editor(applicationFirst())
{
}

RecordingContext::~RecordingContext()
{
    // Blocks until any started work ends, because the finishing callback captures this.
    m_runner.wait();
}

QString RecordingContext::editorText() const
{
    return editortarget::Text(&editor);
}

void RecordingContext::insertAtCaret(const QString& text)
{
    editortarget::InsertAtCaret(&editor, text);
}

void RecordingContext::replaceEditorText(const QString& text, int caretLine)
{
    editortarget::Replace(&editor, text, caretLine);
}

QString RecordingContext::RunSqlForWindow(db::Query& query, const QString& text, bool, bool openAsQuery)
{
    calls << QStringLiteral("RunSqlForWindow ") + text;
    try {
        // Closing first lets a query that is already open take new SQL.
        query.close();
        query.setSql(text);
        if (openAsQuery)
            query.open();
        else
            query.execute();
    } catch (const db::Error& e) {
        // A db::Error gives back its message and skips the history entry; other exceptions pass on
        // to the caller.
        return e.message();
    }
    AddExecutedSQL(text);
    return {};
}

void RecordingContext::AddActivityLog(const QString& kind, const QString& statement, int status, const QString&,
                                      const QString&)
{
    calls << QStringLiteral("AddActivityLog %1 %2 %3").arg(kind).arg(status).arg(statement);
}

void RecordingContext::AddExecutedSQL(const QString& statement)
{
    calls << QStringLiteral("AddExecutedSQL ") + statement;
}

bool RecordingContext::CompileObject(const QString& owner, const QString& type, const QString& name)
{
    // The argument order gives "owner.name type", for example "SCOTT.EMP_PKG PACKAGE".
    calls << QStringLiteral("CompileObject %1.%2 %3").arg(owner, name, type);
    return true;
}

void RecordingContext::hold(bool on)
{
    held << on;
    if (onResultHeld)
        onResultHeld(on);
}

bool RecordingContext::run(std::function<void()> work, std::function<void(const QString&)> done, RunUses uses)
{
    // A run asked for while one is busy is refused with false, and nothing is recorded.
    if (m_runner.isBusy())
        return false;
    calls << QStringLiteral("run");
    const bool result = uses == RunUses::Result;
    if (result)
        hold(true);
    m_runner.setSession(lent.session);
    // The error text is shared: the work writes it and the finishing callback reads it; empty
    // means the work succeeded.
    auto error = std::make_shared<QString>();
    return m_runner.start(
        [error, work = std::move(work)] {
            try {
                work();
            } catch (const db::Error& e) {
                *error = e.message();
            } catch (const std::exception& e) {
                *error = QString::fromLocal8Bit(e.what());
            }
        },
        [this, error, result, done = std::move(done)] {
            // The result query is given back before done runs, so done sees the released state.
            if (result)
                hold(false);
            if (done)
                done(*error);
        });
}

bool RecordingContext::isBusy() const
{
    return m_runner.isBusy();
}

void RecordingContext::cancel()
{
    calls << QStringLiteral("cancel");
    m_runner.cancel();
}

void RecordingContext::wait()
{
    m_runner.wait();
}
