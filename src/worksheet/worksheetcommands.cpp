/*
 * Holds the worksheet's command table and the three ways it is used: All hands the table out, Find
 * looks a command up by its action name, and Run dispatches one. Each row binds a name and caption
 * to a tool bar number, a session flag and either a worksheet member or a tool window name. The
 * members are mostly small templates and lambdas that reach the worksheet's runner, current
 * editor, editor commands, object panel or grid tools. Editing commands go through one
 * EditorCommands object per worksheet, which EditorCommandsOf makes on first use.
 */
#include "worksheet/worksheetcommands.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/mainmenus.h"
#include "app/tfmmain.h"
#include "editor/tmyeditor.h"
#include "worksheet/editorcommands.h"
#include "worksheet/objectsearch.h"
#include "worksheet/objectsearchpanel.h"
#include "worksheet/outputpage.h"
#include "worksheet/resultgridtools.h"
#include "worksheet/sqlruncontroller.h"
#include "worksheet/tfmsql.h"

#include <QDialog>

namespace {

// The current editor's own commands.
template <auto Command>
void onEditor(Tfmsql& worksheet)
{
    // With no current editor, the command does nothing and shows nothing.
    if (TmyEditor* editor = worksheet.currentEditor())
        (editor->*Command)();
}

// The worksheet's editing commands on its current editor.
template <auto Command>
void edit(Tfmsql& worksheet)
{
    (worksheetcommands::EditorCommandsOf(worksheet).*Command)();
}

// Short helpers for the worksheet's parts keep each lambda in the table on one line.
SqlRunController& run(Tfmsql& worksheet)
{
    return worksheet.runner();
}

// Binds a parameterless ObjectSearchPanel member, so one template serves all five object panel
// commands.
template <void (ObjectSearchPanel::*Command)()>
void onObjectPanel(Tfmsql& worksheet)
{
    (worksheet.objectPanel().*Command)();
}

// The compile window opens preset to the object of the CREATE statement selected in the editor (its
// argument: type, a line feed, name).
void compileInvalidObjects(Tfmsql& worksheet)
{
    const QString tool = QStringLiteral("fmcompileobj");
    // The compile tool must be registered. Otherwise the same notice as Run's is shown, under this
    // command's own name.
    if (!worksheet.hasTool(tool)) {
        worksheetcommands::ShowNotAvailable(QStringLiteral("accompileobj"));
        return;
    }
    // Without an editor an empty selection is passed, so CompilePreset gets an empty text.
    const TmyEditor* editor = worksheet.currentEditor();
    worksheet.openTool(tool, CompilePresetArgument(CompilePreset(editor ? editor->SelText() : QString())));
}

ResultGridTools& grid(Tfmsql& worksheet)
{
    return worksheet.gridTools();
}

// These name the needsSession column. Commands marked Session wait, disabled, while the session is
// busy, so Cancel is Free to stay usable during a running statement.
constexpr bool Session = true;
constexpr bool Free = false;

// Tool bar, session, member, tool. The tool names are the windows' names; a tool nobody registered yet
// is not available, as is a command with neither member nor tool.
const WorksheetCommand kCommands[] = {
    {"acexecsql", "Execute Selected SQL", 0, Session, [](Tfmsql& w) { run(w).executeSelected(); }, nullptr},
    {"acexecbatch", "Execute Batch SQL", 0, Session, [](Tfmsql& w) { run(w).executeBatch(); }, nullptr},
    {"accommit", "Commit", 0, Session, [](Tfmsql& w) { run(w).commit(); }, nullptr},
    {"acrollback", "Rollback", 0, Session, [](Tfmsql& w) { run(w).rollback(); }, nullptr},
    {"acchangeuser", "Change User", 0, Session, nullptr, nullptr},
    {"acnewts", "New Sheet", 1, Free, [](Tfmsql& w) { w.newSheet(); }, nullptr},
    {"acclosets", "Close Current Sheet", 1, Free, [](Tfmsql& w) { w.closeCurrentSheet(); }, nullptr},
    {"acincblank", "Increase Blank Space", 1, Free, edit<&EditorCommands::increaseBlank>, nullptr},
    {"acdecblank", "Decrease Blank Space", 1, Free, edit<&EditorCommands::decreaseBlank>, nullptr},
    {"acundo", "Undo", 1, Free, onEditor<&TmyEditor::Undo>, nullptr},
    {"accolor", "Color and Fonts", 1, Free, nullptr, "fmcolor"},
    {"acCalculator", "Calculator", 1, Free, edit<&EditorCommands::calculate>, nullptr},
    {"actsql", "Lookup SQL", 1, Free, nullptr, "fmtsql"},
    {"acfstr", "Format String", 1, Free, nullptr, "fmfstr"},
    {"acfsql", "FastSQL", 1, Free, nullptr, "fmfastsql"},
    {"acdbinfo", "DBinfo", 1, Session, nullptr, "fmdbinfo"},
    {"accommonsql", "Common SQL", 1, Free, nullptr, "fmcomsql"},
    {"acfiledb", "xLOB Imp/Exp", 2, Session, nullptr, "fmxlob"},
    {"acexecp", "Exec Proc/Func...", 2, Session, nullptr, "fmexecproc"},
    {"acsqlload", "SQL Load", 2, Session, nullptr, "fmsqlload"},
    {"acobj", "Object", 2, Session, nullptr, "fmobjects"},
    {"acsqlupdate", "SQL Update", 2, Session, nullptr, "fmsqlupdate"},
    {"acplan", "Explain Plan", 2, Session, [](Tfmsql& w) { w.explainPlan(); }, nullptr},
    {"accompileobj", "Compile Invalid Object", 2, Session, compileInvalidObjects, "fmcompileobj"},
    {"acsearch", "Fast Search", 2, Session, nullptr, nullptr},
    {"acihelp", "Input Assistant", 3, Free, [](Tfmsql& w) { w.toggleInputAssistantPanel(); }, nullptr},
    {"accsql", "Current SQL", 3, Free, [](Tfmsql& w) { grid(w).showCurrentSql(); }, nullptr},
    {"acsaveseq", "Save Editor Sequential", 3, Free, [](Tfmsql& w) { w.saveEditorSequential(); }, nullptr},
    {"acclose", "Close", 3, Free, [](Tfmsql& w) { w.closeWindow(); }, nullptr},
    {"acexestatement", "Exetute Current Statement", -1, Session, [](Tfmsql& w) { run(w).executeStatement(); },
     nullptr},
    {"acexeline", "Execute Current Line", -1, Session, [](Tfmsql& w) { run(w).executeLine(); }, nullptr},
    {"accancel", "Cancel", 0, Free, [](Tfmsql& w) { run(w).cancel(); }, nullptr},
    {"actestconn", "TEST Connection", -1, Session, [](Tfmsql& w) { w.testConnection(); }, nullptr},
    {"acoutget", "Get Lines", -1, Session, [](Tfmsql& w) { w.outputPage().getLines(); }, nullptr},
    {"acoutclear", "Clear", -1, Free, [](Tfmsql& w) { w.outputPage().clear(); }, nullptr},
    {"acrefdata", "Search", -1, Session, onObjectPanel<&ObjectSearchPanel::search>, nullptr},
    {"acsdata", "Search from the Result", -1, Session, onObjectPanel<&ObjectSearchPanel::searchInResult>, nullptr},
    {"acdesc", "Description", -1, Session, onObjectPanel<&ObjectSearchPanel::describe>, nullptr},
    {"acexpandall", "Expand All", -1, Free, onObjectPanel<&ObjectSearchPanel::expandAll>, nullptr},
    {"accollapseall", "Collapse All", -1, Free, onObjectPanel<&ObjectSearchPanel::collapseAll>, nullptr},
    {"achidden", "Hidden", -1, Free, [](Tfmsql& w) { w.toggleObjectPanel(); }, nullptr},
    {"acsavegrid", "Save Grid", -1, Session, [](Tfmsql& w) { w.saveGrid(); }, nullptr},
    {"acprintgrid", "Print Grid", -1, Session, [](Tfmsql& w) { grid(w).printGrid(); }, nullptr},
    {"acsetbookmark", "Add a Bookmark", -1, Free, [](Tfmsql& w) { grid(w).addBookmark(); }, nullptr},
    {"acgobookmark", "Go a Bookmark", -1, Free, [](Tfmsql& w) { grid(w).toggleBookmarkList(true); }, nullptr},
    {"acfreeabookmark", "Free a BookMark", -1, Free, [](Tfmsql& w) { grid(w).toggleBookmarkList(false); },
     nullptr},
    {"acshowvalue", "Show Value", -1, Free, [](Tfmsql& w) { grid(w).showValue(); }, nullptr},
    {"acadj2", "Adjust Width of Field", -1, Free, [](Tfmsql& w) { grid(w).adjustAllWidths(); }, nullptr},
    {"acadjust", "", -1, Free, [](Tfmsql& w) { grid(w).capColumnWidths(); }, nullptr},
    {"acredo", "Redo", -1, Free, onEditor<&TmyEditor::Redo>, nullptr},
    {"accopy", "Copy", -1, Free, onEditor<&TmyEditor::CopyToClipboard>, nullptr},
    {"accut", "Cut", -1, Free, onEditor<&TmyEditor::CutToClipboard>, nullptr},
    {"acpaste", "Paste", -1, Free, onEditor<&TmyEditor::PasteFromClipboard>, nullptr},
    {"acdelete", "Delete", -1, Free, edit<&EditorCommands::deleteSelection>, nullptr},
    {"acselectall", "Select All", -1, Free, onEditor<&TmyEditor::SelectAll>, nullptr},
    {"acdeletealine", "Delete a Line", -1, Free, edit<&EditorCommands::deleteLine>, nullptr},
    {"acrn", "Delete Blank Lines", -1, Free, edit<&EditorCommands::deleteBlankLines>, nullptr},
    {"acfind", "Find", -1, Free, edit<&EditorCommands::find>, nullptr},
    {"acreplace", "Replace", -1, Free, edit<&EditorCommands::replace>, nullptr},
    {"acgoaline", "Go a Line", -1, Free, edit<&EditorCommands::goALine>, nullptr},
    {"acuppercase", "Uppercase", -1, Free, edit<&EditorCommands::upperCase>, nullptr},
    {"aclowercase", "Lowercase", -1, Free, edit<&EditorCommands::lowerCase>, nullptr},
    {"acclear", "Clear", -1, Free, edit<&EditorCommands::clear>, nullptr},
    {"acprint", "Print", -1, Free, edit<&EditorCommands::print>, nullptr},
    {"acload", "Load SQL", -1, Free, edit<&EditorCommands::load>, nullptr},
    {"acsaveit", "Save SQL", -1, Free, edit<&EditorCommands::save>, nullptr},
    {"acfindnext", "Find Next", -1, Free, edit<&EditorCommands::findAgain>, nullptr},
    {"acfindprevious", "Find Previous", -1, Free, edit<&EditorCommands::findAgainUpwards>, nullptr},
    {"accomment", "Comment or Uncomment Lines", -1, Free, edit<&EditorCommands::toggleComment>, nullptr},
};

} // namespace

namespace worksheetcommands {

std::span<const WorksheetCommand> All()
{
    // The span covers the whole fixed array, so its size is the number of rows in the table.
    return kCommands;
}

const WorksheetCommand* Find(const QString& name)
{
    // This is a linear, case-sensitive scan in table order, and the first exact match wins:
    // "acCalculator" is found, "accalculator" is not.
    for (const WorksheetCommand& command : kCommands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

void Run(Tfmsql& worksheet, const WorksheetCommand& command)
{
    // The member comes first. accompileobj has both a member and a tool, so it runs
    // compileInvalidObjects, which checks the tool itself. A tool row opens its window only if the
    // tool is registered. Rows with neither, such as acchangeuser and acsearch, and rows whose
    // tool is not registered end in ShowNotAvailable with the command's name.
    if (command.member)
        command.member(worksheet);
    else if (command.tool && worksheet.hasTool(QLatin1String(command.tool)))
        worksheet.openTool(QLatin1String(command.tool));
    else
        ShowNotAvailable(QLatin1String(command.name));
}

EditorCommands& EditorCommandsOf(Tfmsql& worksheet)
{
    // Only direct children are searched, so an EditorCommands deeper in the worksheet's tree is
    // not mistaken for its own. Once one is made, every later call returns it.
    if (auto* commands = worksheet.findChild<EditorCommands*>(QString(), Qt::FindDirectChildrenOnly))
        return *commands;
    // It is parented to the worksheet, so it is deleted with it and the captured reference stays
    // valid while it exists. It is given a lambda rather than an editor, so it reaches whichever
    // editor is current.
    auto* commands = new EditorCommands(&worksheet, [&worksheet] { return worksheet.currentEditor(); });
    // Tool requests go back through the worksheet, and each script file used is added to the main
    // window's recent scripts.
    commands->openTool = [&worksheet](const QString& name) { worksheet.openTool(name); };
    commands->scriptUsed = [&worksheet](const QString& path) { worksheet.mainWindow().menus()->addRecentScript(path); };
    return *commands;
}

void ShowNotAvailable(const QString& name)
{
    // The command or tool name is appended in parentheses, as in "This function is not available
    // yet! (acsearch)". The text itself comes from MessageText under fmsql.notavailable.
    DialogService::instance().inform(MessageText("fmsql.notavailable", "This function is not available yet!")
                                     + QStringLiteral(" (") + name + QLatin1Char(')'));
}

} // namespace worksheetcommands
