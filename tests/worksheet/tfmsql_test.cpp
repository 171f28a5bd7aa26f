// The worksheet window: set-up on a scripted Oracle session and on a real SQLite file, the
// editor-only worksheet, the close question, sheets, Test Connection, the history hook and recovery.
#include "app/childwindows.h"
#include "app/mainmenus.h"
#include "app/tfmmain.h"
#include "app/windowlist.h"
#include "base/tsqld01.h"
#include "common/localworksheet.h"
#include "common/scriptedworksheet.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/scripteddriver.h"
#include "common/tempfolder.h"
#include "db/query.h"
#include "db/session.h"
#include "dictionary/dictionary.h"
#include "editor/tmyeditor.h"
#include "worksheet/recoverystore.h"
#include "worksheet/sqlruncontroller.h"
#include "worksheet/tfmsql.h"
#include "worksheet/tfmsqlfactory.h"
#include "worksheet/worksheetcommands.h"

#include <QAction>
#include <QCloseEvent>
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QHelpEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The server-version query text of TSQLD01, converted once so tests can compare it with the
// driver's sent texts and script an error for it.
const QString kVersionSql = QString::fromLatin1(TSQLD01::kServerVersionSql);

// Test bodies reach main, driver, dialogs, dir, record and openWorksheet unqualified, from the
// scripted fixture this derives from. This class adds only a helper that stands in for the close
// box.
class WorksheetTest : public ScriptedWorksheetTest {
protected:
    // Sends the close box's event; true when the window agreed to close.
    static bool closeWindow(Tfmsql& sheet)
    {
        // A new QCloseEvent starts out accepted, and sendEvent delivers it synchronously. So after
        // the call, isAccepted still reports true unless the window's close handler refused it.
        QCloseEvent event;
        QCoreApplication::sendEvent(&sheet, &event);
        return event.isAccepted();
    }
};

} // namespace

TEST_F(WorksheetTest, SetUpOpensItsOwnSessionAndReadsTheServer)
{
    Ttools01::WriteValue(main->settingsDocument(), "ORCL:Var", "fetchrows", "500");
    main->settings().fetchRows = 60;
    // The second argument is the recovery store; null means the sheet keeps no recovery file.
    auto sheet = std::make_unique<Tfmsql>(*main, nullptr);
    QString error;
    // Worksheet number 2 is what appears as "(2)" in every label and title checked below.
    ASSERT_TRUE(sheet->setUp(2, record, error));

    // Set-up sends exactly one statement, the version query. Any extra statement sent while
    // opening would make this list longer.
    EXPECT_EQ(driver.sentTexts(), QStringList{kVersionSql});
    EXPECT_FALSE(driver.lastConnect().autoCommit) << "nothing is kept without the user's commit";
    EXPECT_EQ(sheet->context().serverVersion(), "11");
    EXPECT_EQ(sheet->context().databaseLabel(), "ORCL(2)");
    EXPECT_EQ(sheet->context().userLabel(), "SCOTT");
    EXPECT_EQ(sheet->context().connectionSection(), "ORCL:Var");
    EXPECT_EQ(sheet->windowTitle(), "LoginID:SCOTT>>ORCL(2)");
    EXPECT_EQ(sheet->context().fetchRows(), 60) << "500 is out of range: the global value applies";
    EXPECT_EQ(sheet->context().qumain()->fetchRows(), 60);
    // The window list shows the caption without the title's "LoginID:" prefix.
    EXPECT_TRUE(main->windowList()->captions().contains("SCOTT>>ORCL(2)"));
    EXPECT_TRUE(sheet->context().activityLog().contains("LoginID:SCOTT>>ORCL(2)"));
    EXPECT_EQ(sheet->sheetCount(), 1);
    EXPECT_EQ(sheet->statusText(1), "Record");
    // The user list holds the login name in lower case, although the user label keeps "SCOTT".
    EXPECT_EQ(sheet->context().userList(), QStringList{"scott"});
    // These object names must exist as children of the sheet. The loop streams each name so a
    // missing one is reported by name.
    for (const char* name : {"cbar", "tcmain", "pc1", "tsresult", "tsplan", "tsdbms", "dgecho", "sb01", "Panel4",
                             "paview", "pihelp", "ckihelp", "edinum", "edlnum", "rgihelp", "edoutsize", "ckout"})
        EXPECT_TRUE(sheet->findChild<QObject*>(name)) << name;
    for (const char* name : {"acnewts", "acclosets", "acsaveseq", "actestconn", "acexecsql", "accommit", "actsql"})
        EXPECT_TRUE(sheet->action(name)) << name;
}

TEST_F(WorksheetTest, SetUpFailuresAndAnUnreadableVersion)
{
    // The scripted error applies once the earlier answer has been used. Worksheet 2 therefore
    // still reads "11", and worksheet 3, which meets the error, falls back to "9".
    driver.onError(kVersionSql, "ORA-00942: table or view does not exist"); // after the banner's answer
    auto readable = openWorksheet(2);
    EXPECT_EQ(readable->context().serverVersion(), "11");
    auto unreadable = openWorksheet(3);
    EXPECT_EQ(unreadable->context().serverVersion(), "9");

    // A failed connect makes setUp return false and hands the driver's message back unchanged
    // through the error string.
    driver.setConnectError("ORA-01017: invalid username/password; logon denied");
    Tfmsql failed(*main, nullptr);
    QString error;
    EXPECT_FALSE(failed.setUp(3, record, error));
    EXPECT_EQ(error, "ORA-01017: invalid username/password; logon denied");
}

TEST(WorksheetLocal, SetUpOnARealSqliteFile)
{
    // LocalWorksheet opens a real SQLite file, so commit and rollback here have real effects on
    // disk.
    LocalWorksheet w;
    ASSERT_TRUE(w.open()) << w.error.toStdString();
    Tfmsql& sheet = *w.sheet;
    TempFolder& dir = w.dir;
    ScriptedDialogs& dialogs = w.dialogs;
    EXPECT_EQ(sheet.context().databaseLabel(), "local.db(2)");
    // A local database reports "9", the same value the Oracle worksheet falls back to when its
    // version query fails.
    EXPECT_EQ(sheet.context().serverVersion(), "9");

    db::Query create(sheet.context().session());
    create.setSql("create table t(a integer)");
    create.execute();
    // Each executed statement is appended to sqltemp.dat as "|label>>statement##" plus CRLF, and
    // the label names the database and worksheet number.
    sheet.context().AddExecutedSQL("create table t(a integer)");
    EXPECT_TRUE(dir.read("sqltemp.dat").contains("|local.db(2)>>create table t(a integer)##\r\n"));

    // The close question's Yes commits: the table is there for the next session.
    dialogs.answer(DialogService::Answer::Yes);
    QCloseEvent event;
    QCoreApplication::sendEvent(&sheet, &event);
    EXPECT_TRUE(event.isAccepted());
    // A second session with the same parameters checks what the close committed. Had the close
    // rolled back, the count query on t would throw.
    db::Session again;
    again.setParams(w.params);
    again.open();
    db::Query check(&again);
    check.setSql("select count(*) from t");
    EXPECT_NO_THROW(check.open());
}

TEST_F(WorksheetTest, TheEditorOnlyWorksheetHasNoDatabaseAndClosesWithoutAQuestion)
{
    Tfmsql sheet(*main, nullptr);
    // With number 0 and no database, the title becomes "===NO DB(>>0)===", and the database panels
    // are hidden.
    sheet.setUpWithoutDatabase(0);
    EXPECT_EQ(sheet.windowTitle(), "===NO DB(>>0)===");
    EXPECT_EQ(sheet.listCaption(), "===NO DB(>>0)===");
    EXPECT_TRUE(sheet.findChild<QWidget*>("cbar")->isHidden());
    EXPECT_TRUE(sheet.findChild<QWidget*>("pc1")->isHidden());
    EXPECT_TRUE(sheet.findChild<QWidget*>("Panel4")->isHidden());
    EXPECT_EQ(sheet.context().session(), nullptr);
    EXPECT_TRUE(main->windowList()->captions().contains("===NO DB(>>0)==="));
    // With no session there is nothing to commit, so the window closes and no dialog of any kind
    // is shown.
    EXPECT_TRUE(closeWindow(sheet));
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(WorksheetTest, CloseQuestionAnswers)
{
    // A count of 0 scripts commit and rollback to succeed, so the close can go through.
    driver.onCount("commit", 0);
    driver.onCount("rollback", 0);
    struct Case {
        DialogService::Answer answer;
        bool closes;
        QStringList sent;
    };
    // Yes sends commit and then rollback; No sends only rollback; Cancel sends nothing and leaves
    // the window open.
    const Case cases[] = {
        {DialogService::Answer::Yes, true, {"commit", "rollback"}},
        {DialogService::Answer::No, true, {"rollback"}},
        {DialogService::Answer::Cancel, false, {}},
    };
    for (const Case& c : cases) {
        // Each case opens a fresh worksheet, so the session state checked at the end belongs to
        // that case alone.
        auto sheet = openWorksheet();
        dialogs.clear();
        dialogs.answer(c.answer);
        EXPECT_EQ(closeWindow(*sheet), c.closes);
        EXPECT_EQ(driver.sentTexts(), c.sent);
        ASSERT_EQ(dialogs.shownOf("ask").size(), 1);
        // The commit question ends by naming the database label in the form "[DB Name=ORCL(2)]?".
        EXPECT_TRUE(dialogs.shownOf("ask")[0].message.endsWith("[DB Name=ORCL(2)]?"));
        // The session stays connected exactly when the close was refused.
        EXPECT_EQ(sheet->context().session()->isConnected(), !c.closes);
    }
}

// Closing a worksheet (and so Release All and Exit) used to throw sheet text away without a word, even
// text just restored after a crash.
TEST_F(WorksheetTest, ClosingAsksOnceAboutSheetsWithUnsavedText)
{
    driver.onCount("rollback", 0);
    auto sheet = openWorksheet();
    // Sheet 0 gets real text, sheet 1 only blanks and a line break, and sheet 2 receives a
    // recovered file.
    sheet->currentEditor()->InsertText("select 1 from dual");
    sheet->newSheet();
    sheet->currentEditor()->InsertText("   \r\n");
    sheet->newSheet();
    dir.write("restored.txt", "restored text");
    // Recovered text is loaded off the window's thread, so the loop pumps events for up to 10
    // seconds until it arrives.
    sheet->openRecoveredTexts({dir.file("restored.txt")});
    QElapsedTimer waited;
    waited.start();
    while (sheet->currentEditor()->Text().isEmpty() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(sheet->currentEditor()->Text(), "restored text");
    // Only sheets 0 and 2 count as unsaved. Captions are compared trimmed, because sheet captions
    // carry a trailing space.
    EXPECT_EQ(sheet->unsavedSheets(), (QStringList{Ttools01::TrimText(sheet->sheetCaption(0)),
                                                Ttools01::TrimText(sheet->sheetCaption(2))}))
        << "blank text is nothing to lose";

    // Both No and Cancel on the unsaved-text question keep the window open. No commit or rollback
    // is sent, and the session stays connected.
    for (DialogService::Answer refusal : {DialogService::Answer::No, DialogService::Answer::Cancel}) {
        dialogs.clear();
        dialogs.answer(refusal);
        EXPECT_FALSE(closeWindow(*sheet));
        ASSERT_EQ(dialogs.shownOf("ask").size(), 1);
        // The question lists the unsaved sheets by trimmed caption, each followed by ". ".
        EXPECT_TRUE(dialogs.shownOf("ask")[0].message.contains(Ttools01::TrimText(sheet->sheetCaption(2)) + ". "));
        EXPECT_TRUE(driver.sentTexts().isEmpty()) << "the session is left alone";
        EXPECT_TRUE(sheet->context().session()->isConnected());
    }

    dialogs.clear();
    // The answers are used in order: the first for the unsaved-text question, the second for the
    // commit question. Only the rollback reaches the driver.
    dialogs.answer(DialogService::Answer::Yes); // discard the text
    dialogs.answer(DialogService::Answer::No);  // roll back
    EXPECT_TRUE(closeWindow(*sheet));
    EXPECT_EQ(dialogs.shownOf("ask").size(), 2);
    EXPECT_EQ(driver.sentTexts(), QStringList{"rollback"});
}

// The tool bar's Close used to close the worksheet inside its frame: the empty frame, its tab and its
// window-list entry stayed, and Exit asked the commit question again.
TEST_F(WorksheetTest, TheToolBarCloseLeavesNoHiddenWorksheetBehind)
{
    driver.onCount("rollback", 0);
    // The sheet deletes itself once closed from its frame. Ownership therefore passes to a
    // QPointer, which turns null instead of leaving a dangling pointer or causing a second delete.
    QPointer<Tfmsql> sheet = openWorksheet().release();
    // Putting the sheet in an MDI frame is what lets the checks below see whether the frame is
    // removed along with the worksheet.
    main->mdiArea()->addSubWindow(sheet)->show();
    dialogs.answer(DialogService::Answer::No);
    sheet->runCommand("acclose");
    // Objects closed with deferred deletion are only destroyed when these events are flushed;
    // after that, the QPointer and the sub-window list can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(dialogs.shownOf("ask").size(), 1);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(main->windowList()->captions().contains("SCOTT>>ORCL(2)"));
    dialogs.clear();
    // Release All finds no worksheet left, so it succeeds without asking anything.
    EXPECT_TRUE(main->releaseAll());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "nothing is left to ask about";
}

TEST_F(WorksheetTest, CloseWithADroppedSessionOrAFailedCommit)
{
    auto dropped = openWorksheet();
    // With every connection lost, the close skips the commit question entirely.
    driver.loseConnections();
    EXPECT_TRUE(closeWindow(*dropped)) << "a dropped session has nothing to commit";
    EXPECT_TRUE(dialogs.shown().isEmpty());

    auto failing = openWorksheet(3);
    driver.onError("commit", "ORA-02091: transaction rolled back");
    dialogs.answer(DialogService::Answer::Yes);
    // A failed commit keeps the window open and shows the driver message inside "Error
    // found,action failed!(...)". The session is left connected, so the user can try again.
    EXPECT_FALSE(closeWindow(*failing));
    ASSERT_EQ(dialogs.shownOf("error").size(), 1);
    EXPECT_EQ(dialogs.shownOf("error")[0].message, "Error found,action failed!(ORA-02091: transaction rolled back)");
    EXPECT_TRUE(failing->context().session()->isConnected());
}

TEST_F(WorksheetTest, SheetsLimitCloseAndRename)
{
    auto sheet = openWorksheet();
    // The sheet starts with one tab, so MaxSheets - 1 further sheets reach the limit of 8.
    for (int i = 1; i < Tfmsql::MaxSheets; ++i)
        ASSERT_TRUE(sheet->newSheet());
    // The ninth sheet is refused, and the user is told about it once, with the limit in the
    // message.
    EXPECT_FALSE(sheet->newSheet());
    EXPECT_EQ(sheet->sheetCount(), 8);
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform")[0].message, "The number of sheet can not exceed 8!");

    // Closing the second of three keeps the third's text, now at position 1.
    while (sheet->sheetCount() > 3) {
        // Both the sheet index and the tab widget's current index are moved to the last sheet, so
        // the close acts on that sheet.
        sheet->switchToSheet(sheet->sheetCount() - 1);
        sheet->findChild<QTabWidget*>("tcmain")->setCurrentIndex(sheet->sheetCount() - 1);
        sheet->closeCurrentSheet();
    }
    sheet->editorAt(1)->SetText("select 2 from dual");
    sheet->editorAt(2)->SetText("select 3 from dual");
    auto* tabs = sheet->findChild<QTabWidget*>("tcmain");
    tabs->setCurrentIndex(1);
    dialogs.clear();
    // A sheet holding text asks before closing, and No keeps it.
    dialogs.answer(DialogService::Answer::No);
    sheet->closeCurrentSheet();
    EXPECT_EQ(sheet->sheetCount(), 3) << "No keeps a sheet with text";
    // Yes closes sheet 1. The former sheet 2 moves to index 1 and becomes current, with its text
    // intact.
    dialogs.answer(DialogService::Answer::Yes);
    sheet->closeCurrentSheet();
    ASSERT_EQ(sheet->sheetCount(), 2);
    EXPECT_EQ(sheet->currentSheet(), 1);
    EXPECT_EQ(sheet->currentEditor()->Text(), "select 3 from dual");

    struct Rename {
        QString answer;
        QString caption;
    };
    // A caption is the trimmed answer cut to 20 characters plus one space. For example, 30 'a's
    // give 20 'a's and a space, and " mine " gives "mine ". A blank answer keeps the previous
    // caption.
    const Rename renames[] = {{QString(30, 'a'), QString(20, 'a') + ' '},
                              {QString(500, 'b'), QString(20, 'b') + ' '},
                              {"   ", QString(20, 'b') + ' '},
                              {" mine ", "mine "}};
    for (const Rename& r : renames) {
        dialogs.input(r.answer);
        sheet->renameSheet(1);
        EXPECT_EQ(sheet->sheetCaption(1), r.caption);
    }

    // The last sheet is never closed.
    tabs->setCurrentIndex(0);
    dialogs.answer(DialogService::Answer::Yes);
    sheet->closeCurrentSheet();
    sheet->closeCurrentSheet();
    EXPECT_EQ(sheet->sheetCount(), 1);
}

TEST_F(WorksheetTest, SaveEditorSequentialRingOfFiles)
{
    auto sheet = openWorksheet();
    sheet->currentEditor()->SetText("select 1 from dual");
    // The input answers the question for the maximum number of files, here 3.
    dialogs.input("3");
    // With a maximum of 3, saves go to files 0, 1 and 2, and the fourth wraps back to 0. That is
    // why no file 3 appears.
    for (int i = 0; i < 4; ++i)
        sheet->saveEditorSequential();
    // File names are "quillmate_editor_", then the database label, then the ring index, then
    // ".save". Each file ends with the editor text between CRLFs.
    for (const char* name : {"quillmate_editor_ORCL(2)0.save", "quillmate_editor_ORCL(2)1.save",
                             "quillmate_editor_ORCL(2)2.save"})
        EXPECT_TRUE(dir.read(name).endsWith("\r\nselect 1 from dual\r\n")) << name;
    EXPECT_FALSE(dir.exists("quillmate_editor_ORCL(2)3.save"));
    EXPECT_EQ(dialogs.shownOf("input").size(), 1) << "the maximum is asked once per run";
}

TEST_F(WorksheetTest, TestConnectionPingsAndReopensADroppedSession)
{
    auto sheet = openWorksheet();
    // A live session is only pinged, so no statement is sent and an OK message is shown.
    sheet->testConnection();
    EXPECT_TRUE(driver.sentTexts().isEmpty()) << "a ping, not a reconnection";
    ASSERT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform")[0].message, "Test connection is OK!");

    driver.loseConnections();
    dialogs.clear();
    // With the session dropped, the user is asked whether to reconnect. Yes reopens the session
    // and still ends with the OK message.
    dialogs.answer(DialogService::Answer::Yes);
    sheet->testConnection();
    EXPECT_EQ(dialogs.shownOf("ask").size(), 1);
    EXPECT_EQ(dialogs.shownOf("inform").size(), 1);
    EXPECT_TRUE(sheet->context().session()->isConnected());

    driver.loseConnections();
    // If the reconnect fails, the driver's message is shown unchanged as an error.
    driver.setConnectError("ORA-12541: TNS:no listener");
    dialogs.clear();
    dialogs.answer(DialogService::Answer::Yes);
    sheet->testConnection();
    ASSERT_EQ(dialogs.shownOf("error").size(), 1);
    EXPECT_EQ(dialogs.shownOf("error")[0].message, "ORA-12541: TNS:no listener");
}

TEST_F(WorksheetTest, HistoryHookFollowsSqlMaxAndSurvivesAFailedWrite)
{
    // compareDepth is read when each statement is added, not when the worksheet opens. The value
    // 5, set after opening, is the one that applies.
    main->settings().compareDepth = 0;
    auto sheet = openWorksheet();
    main->settings().compareDepth = 5; // raised in Preferences while the worksheet is open
    sheet->context().AddExecutedSQL("select 1 from dual");
    sheet->context().AddExecutedSQL("select 1 from dual");
    sheet->context().AddExecutedSQL("alter user scott identified by lion");
    const QByteArray bytes = dir.read("sqltemp.dat");
    // With a compare depth of 5, the repeated statement is written only once.
    EXPECT_EQ(bytes.count("|ORCL(2)>>select 1 from dual##\r\n"), 1);
    // A statement setting a password never leaves its password text in the history file.
    EXPECT_FALSE(bytes.contains("lion"));

    // The log is cleared first, so the check below sees only the failure caused by the folder
    // path.
    ErrorLog::reset();
    QDir(dir.path()).mkdir("folder");
    // The history path now names a folder, so writing the history fails. AddExecutedSQL must
    // record that in the error log instead of throwing.
    main->settings().historyPath = dir.file("folder");
    EXPECT_NO_THROW(sheet->context().AddExecutedSQL("select 2 from dual"));
    EXPECT_TRUE(ErrorLog::text().contains("AddExecutedSQL")) << ErrorLog::text().toStdString();
}

TEST_F(WorksheetTest, ExecutionCommandsReachTheRunController)
{
    driver.onCount("commit", 0);
    auto sheet = openWorksheet();
    // The commit runs through the run controller without finishing inside runCommand. The loop
    // waits up to 10 seconds for it to be logged to history as "Commit".
    sheet->runCommand("accommit");
    QElapsedTimer waited;
    waited.start();
    while (!dir.read("sqltemp.dat").contains(">>Commit##") && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(driver.sentTexts(), QStringList{"commit"});
    EXPECT_TRUE(dir.read("sqltemp.dat").contains(">>Commit##"));
}

// The main window's menus and the worksheet's own menu and keys name commands of the one table, and
// every command of the table is an action of the worksheet, so a misspelt name cannot go unnoticed.
TEST_F(WorksheetTest, MenusAndKeysNameCommandsOfTheTable)
{
    auto sheet = openWorksheet();
    QStringList named;
    // Direct-child actions of the main window that carry a command name in their data are the menu
    // items bound to worksheet commands.
    for (const QAction* item : main->findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        if (!item->data().toString().isEmpty())
            named << item->data().toString();
    }
    // Requiring more than 40 names keeps the checks below from passing on an empty list.
    EXPECT_GT(named.size(), 40);
    for (const char* name : MainMenus::worksheetEditorMenu()) {
        // Empty entries of the editor menu name no command and are skipped.
        if (*name)
            named << name;
    }
    for (const MainMenus::CommandKey& key : MainMenus::worksheetKeys())
        named << key.command;
    for (const QString& name : named)
        EXPECT_TRUE(worksheetcommands::Find(name)) << name.toStdString();
    QStringList seen;
    // Each table entry must be unique and must exist as an action of the sheet.
    for (const WorksheetCommand& command : worksheetcommands::All()) {
        EXPECT_FALSE(seen.contains(command.name)) << command.name;
        seen << command.name;
        EXPECT_TRUE(sheet->action(command.name)) << command.name;
    }
    EXPECT_EQ(sheet->action("accancel")->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(sheet->action("acsaveseq")->shortcut(), QKeySequence(Qt::Key_F4));
}

// What a tool window does to the worksheet's editor through its context: replacing the text is one
// undo step and puts the caret at column 1 of the line asked for.
TEST_F(WorksheetTest, TheEditorTargetReplacesAsOneUndoStepAndPlacesTheCaret)
{
    auto sheet = openWorksheet();
    WorksheetContext& context = sheet->context();
    TmyEditor& editor = *sheet->currentEditor();
    const QString added = "-- mine\r\n\r\n\r\nselect 1 from dual";
    struct Case {
        int caretLine;
        SkyPos caret;
    };
    const Case cases[] = {{2, {1, 2}}, {-1, {1, 4}}, {-2, {1, 3}}, {9, {1, 4}}, {0, editor.CaretXY()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caretLine);
        editor.SetText("-- mine");
        context.replaceEditorText(added, c.caretLine);
        EXPECT_EQ(context.editorText(), added);
        EXPECT_EQ(editor.CaretXY(), c.caret);
        // A single Undo brings back "-- mine", which shows the replacement was one undo step.
        editor.Undo();
        EXPECT_EQ(editor.Text(), "-- mine");
    }
    // Column 3 of "-- mine" is just before the space, so inserting " two" there gives "-- two
    // mine".
    editor.SetCaretXY({3, 1});
    context.insertAtCaret(" two");
    EXPECT_EQ(editor.Text(), "-- two mine");
}

// Tool windows open by name with the worksheet's context, from the command table and from CMD (which
// names them in capitals); a name nobody registered is not available.
TEST_F(WorksheetTest, ToolWindowsOpenByNameWithTheWorksheetsContext)
{
    auto sheet = openWorksheet();
    QStringList opened;
    // The factory records the label, the argument and whether the sheet is the parent. Its dialog
    // accepts itself on the first pass of the event loop, so the open returns without anyone
    // answering it.
    main->tools().add("fmtsql", [&](WorksheetContext& context, const QString& argument, QWidget* parent) {
        opened << context.databaseLabel() + '|' + argument + '|' + (parent == sheet.get() ? "sheet" : "elsewhere");
        auto* dialog = new QDialog(parent);
        QTimer::singleShot(0, dialog, &QDialog::accept);
        return dialog;
    });
    // The command opens the tool with an empty argument.
    sheet->runCommand("actsql");
    EXPECT_EQ(opened, QStringList{"ORCL(2)||sheet"});
    // CMD names the tool in capitals and still reaches the "fmtsql" registration, passing "a,b"
    // through.
    sheet->runner().openTool("FMTSQL", "a,b");
    EXPECT_EQ(opened.value(1), "ORCL(2)|a,b|sheet");

    dialogs.clear();
    // Neither name has a registered tool, so each produces an "is not available yet!" message
    // naming what was asked for.
    sheet->runCommand("acfsql");
    sheet->runner().openTool("FMSQLLOAD", "x");
    ASSERT_EQ(dialogs.shownOf("inform").size(), 2);
    EXPECT_EQ(dialogs.shownOf("inform")[0].message, "This function is not available yet! (acfsql)");
    EXPECT_EQ(dialogs.shownOf("inform")[1].message, "This function is not available yet! (FMSQLLOAD)");
}

namespace {

// A program that dies with its worksheet open leaves the sheet's text in a recovery file.
void leaveRecoveredText(Tfmmain& main, const TempFolder& dir, const QString& runId, const QString& text)
{
    // The store keeps its files in the test folder under the given run id, which is how two runs
    // can leave separate files.
    RecoveryStore store(dir.folder(), runId);
    auto* sheet = new Tfmsql(main, &store);
    sheet->setUpWithoutDatabase(0);
    sheet->currentEditor()->SetText(text);
    // OnChange is emitted by hand so the sheet records the new text before flushRecovery writes it
    // out.
    emit sheet->currentEditor()->OnChange();
    sheet->flushRecovery();
    // The sheet is deleted without a close, so its recovery file stays behind, as it would after a
    // killed program.
    delete sheet;
}

// The recovered text is read off the window's thread: wait for it to reach the editor.
bool waitForText(TmyEditor* editor, const QString& text)
{
    QElapsedTimer waited;
    waited.start();
    // The loop pumps events for at most 10 seconds, then reports whether the text arrived.
    while (editor->Text() != text && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return editor->Text() == text;
}

QStringList recoveryFiles(const TempFolder& dir)
{
    // Only files matching quillmate_recover_*.txt are counted as recovery files.
    return QDir(dir.path()).entryList({"quillmate_recover_*.txt"}, QDir::Files);
}

} // namespace

TEST_F(WorksheetTest, AKilledProgramsSheetTextComesBackAtTheNextStart)
{
    leaveRecoveredText(*main, dir, "killed", "select 'typed' from dual");
    const QStringList kept = recoveryFiles(dir);
    ASSERT_EQ(kept.size(), 1);
    TfmsqlFactory next(dir.folder());
    // Choice 0 is Open, the first caption in the question's title.
    dialogs.choice(0);
    auto* restored = static_cast<Tfmsql*>(OfferRecoveredTexts(*main, next));
    ASSERT_NE(restored, nullptr);
    const auto asked = dialogs.shownOf("choose");
    ASSERT_EQ(asked.size(), 1);
    // Each kept text is listed with a number, its first text and its size. "select 'typed' from
    // dual" is 24 characters, hence 24 bytes.
    EXPECT_TRUE(asked[0].message.contains("1. select 'typed' from dual  (24 bytes,")) << asked[0].message.toStdString();
    // The title carries the button captions, separated by '|'.
    EXPECT_EQ(asked[0].title, "&Open|&Later|&Discard...");
    EXPECT_EQ(restored->worksheetNumber(), 0);
    ASSERT_TRUE(waitForText(restored->currentEditor(), "select 'typed' from dual"));
    EXPECT_FALSE(restored->currentEditor()->ReadOnly());
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 1);
    // The old file became the sheet's own file under this run, without being written again.
    restored->flushRecovery();
    const QStringList now = recoveryFiles(dir);
    ASSERT_EQ(now.size(), 1);
    EXPECT_FALSE(now.contains(kept[0]));
    EXPECT_EQ(dir.read(now[0]), "select 'typed' from dual");

    // Closing it normally (the restored text was never saved: it asks first) leaves nothing to offer again.
    dialogs.answer(DialogService::Answer::Yes);
    main->mdiArea()->closeAllSubWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TfmsqlFactory later(dir.folder());
    EXPECT_EQ(OfferRecoveredTexts(*main, later), nullptr);
    EXPECT_EQ(dialogs.shownOf("choose").size(), 1);
    ASSERT_EQ(dialogs.shownOf("ask").size(), 1);
    EXPECT_TRUE(dialogs.shownOf("ask")[0].message.contains("never saved"));
}

TEST_F(WorksheetTest, EscOnTheRecoveryQuestionKeepsTheTextsForTheNextStart)
{
    // Esc (or closing the box) once deleted every kept text; only a confirmed Discard may.
    enum { Open, Later, Discard };
    struct Case {
        const char* what;
        int choice;
        DialogService::Answer confirm; // asked only after Discard
        bool kept;
    } cases[] = {
        {"Esc or the close box", Later, DialogService::Answer::No, true},
        {"Discard, then No", Discard, DialogService::Answer::No, true},
        {"Discard, then Yes", Discard, DialogService::Answer::Yes, false},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        leaveRecoveredText(*main, folder, "killed", "select 1 from dual");
        // The two texts come to 18 + 3000 = 3018 bytes, and 3018 / 1024 is about 2.95, shown as
        // "2.9 kB".
        leaveRecoveredText(*main, folder, "crashed", QString(3000, u'x'));
        ASSERT_EQ(recoveryFiles(folder).size(), 2);
        dialogs.clear();
        dialogs.choice(c.choice);
        // The confirmation answer is queued only for Discard, because only Discard asks it.
        if (c.choice == Discard)
            dialogs.answer(c.confirm);
        TfmsqlFactory next(folder.folder());
        // Neither Later nor Discard opens a worksheet.
        EXPECT_EQ(OfferRecoveredTexts(*main, next), nullptr) << c.what;
        EXPECT_EQ(recoveryFiles(folder).size(), c.kept ? 2 : 0) << c.what;
        if (c.choice == Discard) {
            ASSERT_EQ(dialogs.shownOf("ask").size(), 1);
            EXPECT_TRUE(dialogs.shownOf("ask")[0].message.contains("2 sheet(s), 2.9 kB in all"))
                << dialogs.shownOf("ask")[0].message.toStdString();
        }
        // What was kept is offered again at the next start.
        if (c.kept)
            dialogs.choice(Later);
        TfmsqlFactory again(folder.folder());
        OfferRecoveredTexts(*main, again);
        EXPECT_EQ(dialogs.shownOf("choose").size(), c.kept ? 2 : 1) << c.what;
    }
}

TEST_F(WorksheetTest, TheRecoveryQuestionComesWhenTheWindowShowsAndBeforeTheLoginDialog)
{
    // Asked from its own queued call, the question ran the login dialog inside its wait, on top of it.
    struct RecordingLogin : LoginService {
        // Login records how many recovery questions had been shown by the time it was called, then
        // returns 0.
        explicit RecordingLogin(const ScriptedDialogs& d) : dialogs(d) {}
        int login(Tfmmain&, db::ConnectParams&) override
        {
            questionsBefore = int(dialogs.shownOf("choose").size());
            return 0;
        }
        const ScriptedDialogs& dialogs;
        int questionsBefore = -1;
    };
    leaveRecoveredText(*main, dir, "killed", "select 'typed' from dual");
    auto login = std::make_unique<RecordingLogin>(dialogs);
    RecordingLogin& asked = *login;
    main->setLoginService(std::move(login));
    main->setWorksheetFactory(std::make_unique<TfmsqlFactory>(dir.folder()));
    // Choice 1 is Later, so the recovery file must still exist afterwards.
    dialogs.choice(1); // Later
    // Showing the main window triggers both the recovery question and the login.
    main->show();
    QElapsedTimer waited;
    waited.start();
    while (asked.questionsBefore < 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Exactly one question came before the login, so the question was not still waiting when the
    // login dialog opened.
    EXPECT_EQ(asked.questionsBefore, 1);
    EXPECT_EQ(recoveryFiles(dir).size(), 1);
}

TEST_F(WorksheetTest, LineNumbersPastSixDigitsAreShownWhole)
{
    // Line 1,000,000 and later: the caret panel widens to show the whole position, and the
    // editor's gutter to hold the last line's number.
    Tfmsql sheet(*main, nullptr);
    sheet.setUpWithoutDatabase(0);
    sheet.resize(800, 600);
    sheet.show();
    TmyEditor* editor = sheet.currentEditor();
    // 1,234,566 line breaks make 1,234,567 lines, and the caret goes to column 1 of the last one.
    editor->SetText(QStringLiteral("\r\n").repeated(1234566));
    editor->SetCaretXY({1, 1234567});
    const auto* panel = sheet.findChild<QLabel*>("sb01panel0");
    ASSERT_NE(panel, nullptr);
    // The panel shows the caret position as "line : column".
    EXPECT_EQ(panel->text(), "1234567 : 1");
    // The panel's content area must be at least as wide as its whole text.
    EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
    // Seven digits of the line-number font plus 2 pixels is the least room the gutter needs for
    // "1234567".
    const int digit = QFontMetrics(editor->LineNumFont()).horizontalAdvance(QLatin1Char('0'));
    EXPECT_GE(editor->GutterWidth(), 7 * digit + 2);
}

TEST_F(WorksheetTest, ToolBarButtonsShowIconsAndTellTheirNameAndKey)
{
    auto sheet = openWorksheet();
    QStringList withoutIcon;
    for (const WorksheetCommand& command : worksheetcommands::All()) {
        // Commands with a toolBar value of 0 or more appear on the tool bar, and each of them must
        // have an icon.
        if (command.toolBar >= 0 && sheet->action(command.name)->icon().isNull())
            withoutIcon.append(QString::fromLatin1(command.name));
    }
    EXPECT_TRUE(withoutIcon.isEmpty()) << withoutIcon.join(u' ').toStdString();

    sheet->resize(1200, 700);
    sheet->show();
    auto* bar = sheet->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    // The key of a worksheet command lives on the main window's menu item; the caption is the action's own.
    const struct {
        const char* command;
        QString tip;
    } cases[] = {
        {"acexecsql", QStringLiteral("Execute Selected SQL (F9)")},
        {"accommit", QStringLiteral("Commit")},
    };
    for (const auto& c : cases) {
        QWidget* button = bar->widgetForAction(sheet->action(c.command));
        ASSERT_NE(button, nullptr) << c.command;
        const QPoint at = button->rect().center();
        // A synthetic ToolTip help event at the button's centre asks the tool bar for its tip, as
        // hovering would.
        QHelpEvent tip(QEvent::ToolTip, at, button->mapToGlobal(at));
        QCoreApplication::sendEvent(button, &tip);
        // The F9 key comes from the main window's menu item. Commit has no key there, so its tip
        // is the caption alone.
        EXPECT_EQ(QToolTip::text(), c.tip) << c.command;
        QToolTip::hideText();
    }
}
