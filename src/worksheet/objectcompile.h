#pragma once
// Compiles one object for a worksheet and tells the user how it went: the ALTER ... COMPILE statement
// runs as a tool window's statement (logged, recorded, its failure shown), then the object's errors are
// read off the window's thread; a package or type counts the errors of its body too, so a broken body
// never reads as "Compile OK!".
#include <QString>

#include <functional>

class WorksheetContext;

// `statementSent` (may be empty) hears the statement before it runs: it becomes the worksheet's last
// statement. True when the object compiled without errors.
bool CompileObjectFor(WorksheetContext& context, const QString& owner, const QString& type, const QString& name,
                      const std::function<void(const QString& statement)>& statementSent = {});
