/*
 * Compiles one object and reports the outcome in a dialog. CompileStatement builds the statement,
 * which runs as a window statement through the worksheet context. A job run by the context then
 * gathers the object's compile errors for each type CompileErrorTypes lists, and the function
 * waits for that job before reading its results.
 */
#include "worksheet/objectcompile.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/worksheetcontext.h"
#include "db/query.h"
#include "dictionary/dictionary.h"
#include "worksheet/objectsearch.h"

#include <memory>

bool CompileObjectFor(WorksheetContext& context, const QString& owner, const QString& type, const QString& name,
                      const std::function<void(const QString& statement)>& statementSent)
{
    if (context.isLocal()) {
        DialogService::instance().inform(MessageText("fmsql.plnot", "You can not use this function,it's for oracle only!"));
        return false;
    }
    db::Query* query = context.quget();
    if (!query)
        return false;
    const QString statement = CompileStatement(owner, type, name);
    if (statement.isEmpty()) {
        ShowError(MessageText("fmsql.notatype", "'<1>' is not an object type.", {type}));
        return false;
    }
    if (statementSent)
        statementSent(statement);
    // A non-empty result is an error message from the runner, so the error listing is not read at
    // all.
    if (!context.RunSqlForWindow(*query, statement, true, false).isEmpty())
        return false; // the runner has shown it

    // Shared so that the job's by-value capture and this function fill and read the same text.
    auto errors = std::make_shared<QString>();
    QString failure;
    const bool started = context.run(
        [query, owner, name, errors, types = CompileErrorTypes(type)] {
            for (const QString& errorType : types)
                *errors += TSQLD01::GetCompileErrors(*query, owner, name, errorType);
        },
        [&failure](const QString& error) { failure = error; });
    if (!started) {
        ShowError(MessageText("fmsql.busy", "The worksheet is still running a statement."));
        return false;
    }
    // The failure text and the error text are read only after waiting here, once the job has
    // filled them.
    context.wait();
    if (!failure.isEmpty()) {
        ShowError(failure);
        return false;
    }
    // For example, owner SCOTT, type PACKAGE and name PKG_A give "SCOTT.PACKAGE PKG_A".
    const QString object = owner + QLatin1Char('.') + type + QLatin1Char(' ') + name;
    if (!errors->isEmpty()) {
        ShowError(object + QLatin1Char(' ') + MessageText("fmsql.compilefailed", "Compile Failed!") + QStringLiteral("\r\n")
                  + *errors);
        return false;
    }
    DialogService::instance().inform(object + QLatin1Char(' ') + MessageText("fmsql.compileok", "Compile OK!"));
    return true;
}
