#pragma once
// The worksheet's commands, in one table. Each has a name (its action's object name; with ".caption" its
// key in the language table's "fmsql" section), an English caption, the tool bar that shows it, whether
// it needs the session (it waits, disabled, while the session is busy), and what it does: a worksheet
// member, or the tool window it opens by name. A command with neither is not built yet and says so, here
// and nowhere else. Menu places and keys are the main window's (src/app/mainmenus.cpp), by name.
//
//     for (const WorksheetCommand& command : worksheetcommands::All()) ...   // the worksheet's actions
//     worksheetcommands::Run(worksheet, *worksheetcommands::Find("acexecsql"));
#include <QString>

#include <span>

class EditorCommands;
class Tfmsql;

struct WorksheetCommand {
    const char* name;
    const char* caption;
    int toolBar;       // 0 execution, 1 sheets and small tools, 2 database tools, 3 the rest; -1 menus only
    bool needsSession; // waits (disabled) while a statement or a tool's work runs on the session
    void (*member)(Tfmsql& worksheet);
    const char* tool;  // the tool window's name in the tool registry
};

namespace worksheetcommands {

std::span<const WorksheetCommand> All();
// nullptr for a name that is no worksheet command.
const WorksheetCommand* Find(const QString& name);
// Does what the command does for `worksheet`: its member, its tool window, or the notice that it is
// not available yet.
void Run(Tfmsql& worksheet, const WorksheetCommand& command);
// The worksheet's editing commands (find and replace, files, lines), made on first use.
EditorCommands& EditorCommandsOf(Tfmsql& worksheet);
// Tells the user that a command (or a tool window asked for by name) has no implementation in this build.
void ShowNotAvailable(const QString& name);

} // namespace worksheetcommands
