/*
 * Drives the main window through GoogleTest, checking its menus and shortcuts, enabling, command
 * routing, window list and tab bar, fast-SQL shortcut menu, language switching, help, layout
 * commands and connection numbering. Each fixture test builds a fresh window rooted in a temporary
 * folder, and open() puts a FakeWorksheet child up the way a worksheet's set-up does. Tests
 * trigger actions by object name, then assert on the strings each FakeWorksheet records in calls,
 * on the window list, tabs, settings document and scripted dialogs. TearDown destroys the window
 * first and then puts the process-wide language back to English, so a switch made in one test does
 * not reach the next.
 */
#include "app/childwindows.h"
#include "app/language.h"
#include "app/mainmenus.h"
#include "app/tfmhelp.h"
#include "app/tfmmain.h"
#include "app/widgetdialogs.h"
#include "app/windowlist.h"
#include "app/worksheetservices.h"
#include "base/tsqld01.h"

#include "common/fakeworksheet.h"
#include "common/guitest.h"
#include "common/scripteddialogs.h"
#include "common/tempfolder.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the window is built, so whatever it prepares already exists when Tfmmain
        // creates its widgets.
        testApplication();
        Tfmmain::Options options;
        // Without this the constructor would put up the splash screen in every test.
        options.showSplash = false;
        // The folder is where the window reads its settings and language files;
        // StartUpLoadsTheTableAndAppliesTheStoredLanguage writes Quillmate.ini and language.txt
        // there before constructing its own windows.
        main = std::make_unique<Tfmmain>(dir.folder(), options);
    }

    void TearDown() override
    {
        main.reset();
        // The current language is global state set through a free function, not through the
        // window, so destroying the window alone leaves it as the last test switched it.
        SetCurrentLanguageNumber(LanguageEnglish);
    }

    // Opens a worksheet child the way a worksheet's set-up does: shown, registered, current.
    FakeWorksheet* open(int number, const QString& caption)
    {
        // Number 0 marks the editor-only worksheet: with it active the advanced menu and database
        // commands stay disabled, while any other number behaves as a worksheet with a database.
        auto* worksheet = new FakeWorksheet(number, caption);
        // addSubWindow wraps the worksheet in a QMdiSubWindow owned by the MDI area, so the
        // returned pointer stays valid until that child is closed or the window is destroyed.
        QMdiSubWindow* child = main->mdiArea()->addSubWindow(worksheet);
        child->show();
        // Registers before activating, so activateWindow finds the entry it checks; tests read
        // that entry back through checkedCaption.
        main->windowList()->registerWindow(caption);
        main->mdiArea()->setActiveSubWindow(child);
        main->windowList()->activateWindow(caption);
        return worksheet;
    }

    MainMenus& menus() const { return *main->menus(); }
    QAction* action(const char* name) const { return menus().action(QString::fromLatin1(name)); }
    QMenu* menu(const char* name) const { return menus().menu(QString::fromLatin1(name)); }
    // Looked up by object name on every call, so the helpers see the tab bar as it is after each
    // registration or removal.
    QTabBar* tabs() const { return main->findChild<QTabBar*>(QStringLiteral("tcwinn")); }
    QStringList tabTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tabs()->count(); ++i)
            texts.append(tabs()->tabText(i));
        return texts;
    }

    // Every caption of the menu bar, its menus and the tool bar commands, in order.
    QStringList allCaptions() const
    {
        QStringList captions;
        // findChildren searches recursively, so menus nested inside other menus are gathered too,
        // and the list follows creation order, which stays the same across a language switch.
        const QList<QMenu*> menus = main->menuBar()->findChildren<QMenu*>();
        for (const QMenu* m : menus) {
            captions.append(m->title());
            for (const QAction* a : m->actions())
                captions.append(a->text() + QLatin1Char('|') + a->toolTip());
        }
        return captions;
    }

    // Declared before main, so it is destroyed after the window, and the folder outlives anything
    // the window wrote there.
    TempFolder dir;
    // Records the dialogs the window shows; tests query them by kind with shownOf, for example
    // "error".
    ScriptedDialogs dialogs;
    std::unique_ptr<Tfmmain> main;
};

} // namespace

TEST_F(MainWindow, MenusCarryTheirCaptionsAndShortcuts)
{
    // One row per action: object name, English caption and primary shortcut; an empty key string
    // gives an empty QKeySequence, meaning no shortcut.
    const struct {
        const char* name;
        const char* caption;
        const char* key;
    } items[] = {
        {"acnew", "New Connection", "Ctrl+Alt+N"},    {"acexit", "Exit", "Ctrl+Alt+X"},
        {"achelp", "Help", "F1"},                     {"acshowc", "Show Child ToolBar", "F7"},
        {"acrall", "Release All", ""},                {"acpreferences", "Preferences", ""},
        {"Undo1", "Undo", "Ctrl+Z"},                  {"Redo1", "Redo", "Ctrl+D"},
        {"SelectAll1", "Select All", ""},             {"DeleteaLine1", "Delete a Line", "Ctrl+Y"},
        {"DeleteNullLines1", "Delete Null Lines", "Ctrl+N"}, {"GoaLine1", "Go a Line", "Ctrl+G"},
        {"Replace1", "Replace", "Ctrl+R"},            {"Find1", "Find", "Ctrl+F"},
        {"ClearSQL1", "Clear", "Ctrl+Alt+C"},         {"PrintSQL1", "Print", "Ctrl+Alt+P"},
        {"Save1", "Save SQL", "F2"},                  {"LoadSQL1", "Load SQL", "F3"},
        {"Uppercase1", "Uppercase", "Ctrl+Alt+U"},    {"Lowercase1", "Lowercase", "Ctrl+Alt+L"},
        {"Calculator", "Calculator", "Ctrl+K"},       {"SQLColor1", "Color and Fonts", "Ctrl+L"},
        {"empSQL2", "LookUp SQL", "Ctrl+T"},          {"ExecuteSQL1", "Execute Selected SQL", "F9"},
        {"ExecuteCurrentStatement1", "Exetute Snippet SQL", "Ctrl+Return"},
        {"ExecCurrentLine1", "Execute Current Line", "Ctrl+F9"},
        {"exescript", "Execute Batch SQL", "Shift+Return"},
        {"ableList1", "Object", "Ctrl+O"},            {"FiletoDataBase1", "xLOB Imp/Exp", "Ctrl+B"},
        {"DebugProcedure1", "Exec Proc/Func...", "Ctrl+E"}, {"SQLLoad1", "SQL Load", "Ctrl+Q"},
        {"UpdateDB1", "SQL Update", "Ctrl+U"},        {"CompileInvalidObject1", "Compile Invalid Object", "Ctrl+J"},
        {"SaveGrid1", "Save Grid", "Ctrl+S"},         {"PrintGrid1", "Print Grid", "Ctrl+P"},
        {"A1", "Add a Bookmark", ""},                 {"Reconnect2", "Test Connection", "Ctrl+Alt+T"},
        {"Reconnect1", "Change User", "Ctrl+Alt+R"},  {"Process1", "DBInfo", "Ctrl+I"},
    };
    for (const auto& item : items) {
        QAction* a = action(item.name);
        ASSERT_NE(a, nullptr) << item.name;
        EXPECT_EQ(a->text(), QString::fromLatin1(item.caption)) << item.name;
        // shortcut() returns only the first sequence; the one action with two keys is checked in
        // full below.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(item.key))) << item.name;
    }

    EXPECT_EQ(action("exescript")->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::SHIFT | Qt::Key_Return), QKeySequence(Qt::SHIFT | Qt::Key_Enter)}))
        << "Enter is either key";

    // Only visible top-level entries are collected, so the hidden shortcut menu sk1 is left out of
    // the expected list.
    QStringList bar;
    for (const QAction* a : main->menuBar()->actions())
        if (a->isVisible())
            bar.append(a->text());
    EXPECT_EQ(bar, (QStringList{"&File", "&Normal", "&Advance", "Language", "&Window", "&Help"}));
    EXPECT_FALSE(menu("sk1")->menuAction()->isVisible()) << "the shortcut menu is never shown";
    // Both numbered menus hold ten items captioned 1 to 10;
    // RoutedItemsRunTheActiveWorksheetsCommand shows that the caption, not the position, is what
    // gets passed on.
    for (const char* name : {"migo", "mifree"}) {
        QStringList numbers;
        for (const QAction* a : menu(name)->actions())
            numbers.append(a->text());
        EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"})) << name;
    }
    EXPECT_TRUE(action("acshowc")->isChecked());
}

TEST_F(MainWindow, MenuEnablingFollowsTheCurrentWorksheet)
{
    // Returns the enabled state of the edit menu and of the advanced menu as a pair.
    auto enabled = [this] {
        return std::make_pair(menu("meedit")->menuAction()->isEnabled(), menu("mead")->menuAction()->isEnabled());
    };
    EXPECT_EQ(enabled(), std::make_pair(false, false)) << "no child";
    EXPECT_FALSE(action("Undo1")->isEnabled()) << "a disabled menu's shortcuts do nothing either";

    // The editor-only worksheet enables editing commands but not executing SQL or the numbered go
    // items.
    FakeWorksheet* editorOnly = open(0, QStringLiteral("===NO DB(>>0)==="));
    EXPECT_EQ(enabled(), std::make_pair(true, false)) << "editor-only worksheet";
    EXPECT_TRUE(action("Undo1")->isEnabled());
    EXPECT_FALSE(action("ExecuteSQL1")->isEnabled());
    EXPECT_FALSE(menu("migo")->actions().at(0)->isEnabled());

    FakeWorksheet* database = open(2, QStringLiteral("SCOTT>>ORCL(2)"));
    EXPECT_EQ(enabled(), std::make_pair(true, true)) << "worksheet with a database";
    EXPECT_TRUE(action("ExecuteSQL1")->isEnabled());

    // Activation through the window list must update enabling just as opening a child does.
    main->windowList()->bringToFront(editorOnly->listCaption());
    EXPECT_EQ(enabled(), std::make_pair(true, false)) << "back to the editor-only worksheet";
    // Enabling and disabling menus never calls into the worksheet; only triggering a routed
    // command records a call.
    EXPECT_TRUE(database->calls.isEmpty());
}

TEST_F(MainWindow, RoutedItemsRunTheActiveWorksheetsCommand)
{
    // With no child at all, triggering must simply do nothing.
    action("Undo1")->trigger(); // no child: nothing happens

    FakeWorksheet* first = open(1, QStringLiteral("SCOTT>>ORCL(1)"));
    FakeWorksheet* second = open(2, QStringLiteral("SCOTT>>ORCL(2)"));
    action("Undo1")->trigger();
    action("ExecuteCurrentStatement1")->trigger();
    action("Process1")->trigger();
    menu("migo")->actions().at(2)->trigger();
    menu("mifree")->actions().at(9)->trigger();
    // Only the active child, the one opened last, receives commands. Routed names differ from
    // action names (Undo1 runs acundo, Process1 runs acdbinfo), and the numbered items pass their
    // caption: migo item at index 2 reads 3, mifree item at index 9 reads 10.
    EXPECT_EQ(second->calls,
              (QStringList{"run acundo", "run acexestatement", "run acdbinfo", "goto 3", "free 10"}));
    EXPECT_TRUE(first->calls.isEmpty());

    // Renaming item 0 to "&7" proves the number comes from the caption text with the ampersand
    // dropped, not from the item's index.
    menu("migo")->actions().at(0)->setText(QStringLiteral("&7"));
    menu("migo")->actions().at(0)->trigger();
    EXPECT_EQ(second->calls.last(), QStringLiteral("goto 7")) << "the caption without \"&\" is handed over";
}

TEST_F(MainWindow, WindowListKeepsMenuAndTabsInOrderAndMatchesByDatabaseLabel)
{
    QMenu* window = menu("mewin");
    // The Window menu's own commands come before any window entries, so entries start at this
    // index.
    const int fixedItems = 6;
    ASSERT_EQ(window->actions().size(), fixedItems);

    FakeWorksheet* scott = open(2, QStringLiteral("SCOTT>>ORCL(2)"));
    FakeWorksheet* system = open(3, QStringLiteral("SYSTEM>>ORCL(3)"));
    // Both calls are ignored, since an entry that matches an existing one by the compared part is
    // not added twice.
    main->windowList()->registerWindow(QStringLiteral("SCOTT>>ORCL(2)")); // already listed
    main->windowList()->registerWindow(QStringLiteral("SC&OTT>>ORCL(2)")); // the same without "&"
    const QStringList both{"SCOTT>>ORCL(2)", "SYSTEM>>ORCL(3)"};
    EXPECT_EQ(main->windowList()->captions(), both);
    EXPECT_EQ(tabTexts(), both);
    // Six fixed items, one separator and the two window entries make nine.
    ASSERT_EQ(window->actions().size(), fixedItems + 3);
    EXPECT_TRUE(window->actions().at(fixedItems)->isSeparator());
    // The most recently opened and activated child is the checked entry.
    EXPECT_EQ(main->windowList()->checkedCaption(), QStringLiteral("SYSTEM>>ORCL(3)"));

    // Clicking a tab brings the right window to the front.
    tabs()->setCurrentIndex(0);
    // Setting the current tab activates the sub-window at that index and moves the menu check to
    // it.
    EXPECT_EQ(main->mdiArea()->currentSubWindow()->widget(), scott);
    EXPECT_EQ(main->windowList()->checkedCaption(), QStringLiteral("SCOTT>>ORCL(2)"));
    tabs()->setCurrentIndex(1);
    EXPECT_EQ(main->mdiArea()->currentSubWindow()->widget(), system);

    // Change User renames by the part after ">>".
    main->windowList()->renameWindow(QStringLiteral("NEWUSER>>ORCL(2)"));
    // The new caption matches SCOTT's entry through the part after ">>", "ORCL(2)", so that entry
    // is replaced in place and keeps its position.
    EXPECT_EQ(main->windowList()->captions(), (QStringList{"NEWUSER>>ORCL(2)", "SYSTEM>>ORCL(3)"}));
    EXPECT_EQ(tabTexts(), main->windowList()->captions());
    EXPECT_EQ(window->actions().at(fixedItems + 1)->text(), QStringLiteral("NEWUSER>>ORCL(2)"));
    // Entries follow the separator, so fixedItems + 1 is the first window entry; triggering it
    // activates that window.
    window->actions().at(fixedItems + 1)->trigger();
    EXPECT_EQ(main->mdiArea()->currentSubWindow()->widget(), scott);

    main->windowList()->unregisterWindow(QStringLiteral("SYSTEM>>ORCL(3)"));
    EXPECT_EQ(tabTexts(), QStringList{"NEWUSER>>ORCL(2)"});
    // The separator stays while at least one window entry is left.
    EXPECT_TRUE(main->windowList()->hasSeparator());
    main->windowList()->unregisterWindow(QStringLiteral("NEWUSER>>ORCL(2)"));
    EXPECT_EQ(tabs()->count(), 0);
    EXPECT_FALSE(main->windowList()->hasSeparator()) << "the separator goes with the last entry";
    EXPECT_EQ(window->actions().size(), fixedItems);
}

TEST(WindowListCaption, ComparesThePartAfterTheFirstMarkWithoutAmpersands)
{
    const struct {
        const char* caption;
        const char* compared;
    } cases[] = {
        {"SCOTT>>ORCL(2)", "ORCL(2)"},
        {"S&COTT>>OR&CL(2)", "ORCL(2)"},
        {"A>>B>>C(4)", "B>>C(4)"},
        {"===NO DB(>>0)===", "0)==="},
        {"no mark", "no mark"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowList::comparedPart(QString::fromLatin1(c.caption)), QString::fromLatin1(c.compared))
            << c.caption;
}

TEST_F(MainWindow, FastSqlMenuInsertsItsCaptionAtTheCaret)
{
    // Rows are split on CRLF and blank rows are skipped, so five rows give four entries. Each row
    // is cut at its last ">>": the left side is the caption, the right side the key; a row without
    // ">>" keeps the whole text and an empty key.
    const QList<MainMenus::FastSqlItem> parsed = MainMenus::parseFastSql(
        QStringLiteral("sel>>Shift+F3\r\nselect * from dual>>Shift+F5\r\nselect 1>>2 from dual>>Shift+F6\r\n\r\nno key"));
    ASSERT_EQ(parsed.size(), 4);
    EXPECT_EQ(parsed[0].caption, QStringLiteral("sel"));
    EXPECT_EQ(parsed[0].key, QKeySequence(Qt::SHIFT | Qt::Key_F3));
    EXPECT_EQ(parsed[1].caption, QStringLiteral("select * from dual"));
    EXPECT_EQ(parsed[2].caption, QStringLiteral("select 1>>2 from dual")) << "cut at the last \">>\"";
    EXPECT_EQ(parsed[2].key, QKeySequence(Qt::SHIFT | Qt::Key_F6));
    EXPECT_EQ(parsed[3].caption, QStringLiteral("no key"));
    EXPECT_TRUE(parsed[3].key.isEmpty());

    // Building twice from the same text must replace the items, not append, so two rows give two
    // items.
    menus().buildShortcutMenu(QStringLiteral("sel>>Shift+F3\r\nx & y>>Shift+F4"));
    menus().buildShortcutMenu(QStringLiteral("sel>>Shift+F3\r\nx & y>>Shift+F4")); // rebuilt, not doubled
    const QList<QAction*> items = menu("sk1")->actions();
    ASSERT_EQ(items.size(), 2);

    EXPECT_EQ(items.at(0)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Shortcuts of actions that sit only in a hidden menu do not fire in Qt, so the items are also
    // added to the main window, which is visible.
    for (QAction* item : items)
        EXPECT_TRUE(main->actions().contains(item)) << "the window carries the keys of the hidden menu";

    // Without a worksheet the item does nothing; with one it inserts its caption, keeping a
    // literal "&" as typed.
    items.at(0)->trigger(); // no worksheet: nothing happens
    FakeWorksheet* worksheet = open(1, QStringLiteral("SCOTT>>ORCL(1)"));
    items.at(0)->trigger();
    items.at(1)->trigger();
    EXPECT_EQ(worksheet->calls, (QStringList{"insert sel", "insert x & y"}));
}

TEST_F(MainWindow, ChineseMessageBoxesShowQtsStandardButtonsInChinese)
{
    // The real message box, answered by pressing its No button once it is up.
    auto buttonsOfAQuestion = [] {
        QStringList texts;
        // A zero-delay timer runs once the message box's modal event loop has started, reads the
        // three standard button texts and presses No.
        QTimer::singleShot(0, [&texts] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (const QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
                texts.append(box->button(button)->text());
            // Clicking No ends the modal loop, so ask returns Answer::No and the helper can return
            // the texts.
            box->button(QMessageBox::No)->click();
        });
        // The real dialogs are used here, not the scripted ones, so that Qt's own translated
        // standard buttons appear.
        WidgetDialogs real;
        EXPECT_EQ(real.ask(QStringLiteral("Close?"), true), DialogService::Answer::No);
        return texts;
    };
    const struct {
        const char* command;
        QStringList buttons;
    } cases[] = {
        {"acchinesegb", {"是(&Y)", "否(&N)", "取消"}},
        {"acchinesebig5", {"是(&Y)", "否(&N)", "取消"}},
        {"acenglish", {"&Yes", "&No", "Cancel"}},
    };
    for (const auto& c : cases) {
        action(c.command)->trigger();
        EXPECT_EQ(buttonsOfAQuestion(), c.buttons) << c.command;
    }
}

TEST_F(MainWindow, ANewFastSqlListIsStoredAndItsKeysWorkAtOnce)
{
    // The caption is cut at the last ">>", giving "select 1>>2" with Shift+F7; the whole text is
    // also written to the settings document under section Var, key fastsql.
    main->setFastSqlList(QStringLiteral("select 1>>2>>Shift+F7"));
    ASSERT_EQ(menu("sk1")->actions().size(), 1);
    EXPECT_EQ(menu("sk1")->actions().at(0)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F7));
    EXPECT_EQ(Ttools01::ReadValue(main->settingsDocument(), QStringLiteral("Var"), QStringLiteral("fastsql")),
              QStringLiteral("select 1>>2>>Shift+F7"));
    // Removing the last shortcut sticks: the empty list is stored, and no key is left.
    main->setFastSqlList(QString());
    EXPECT_TRUE(menu("sk1")->actions().isEmpty());
    EXPECT_TRUE(main->settings().fastSql.isEmpty());
    // Clearing leaves a fastsql row with an empty value in the stored document instead of dropping
    // the row.
    EXPECT_TRUE(main->settingsDocument().contains(QStringLiteral("[fastsql]:")));
}

TEST_F(MainWindow, HugeFastSqlListGivesOnlyTheTwelveKeysAndALogLine)
{
    // A setting grown to 200,000 lines once made one hidden item each before the window showed.
    QString list;
    for (int i = 0; i < 200000; ++i)
        list += QStringLiteral("text %1>>Shift+F%2\r\n").arg(i).arg(i % 14 + 1);
    list += QStringLiteral("beyond the cap>>Ctrl+K\r\n");
    ErrorLog::reset();
    menus().buildShortcutMenu(list);
    const QList<QAction*> items = menu("sk1")->actions();
    // One item per distinct Shift+F1 to Shift+F12 key: rows 0 to 11 take those twelve keys first,
    // rows 12 and 13 carry F13 and F14, which are refused, and every later row repeats a key
    // already taken.
    ASSERT_EQ(items.size(), 12) << "Shift+F13 and Shift+F14 are not keys of the list";
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(items.at(i)->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key(Qt::Key_F1 + i))) << i;
        EXPECT_EQ(items.at(i)->text(), QStringLiteral("text %1").arg(i)) << "the first entry of a key has it";
    }
    EXPECT_TRUE(ErrorLog::text().contains(QStringLiteral("only the first 1000 are read")))
        << ErrorLog::text().toStdString();
    bool truncated = false;
    // Parsing stops at kMaxFastSqlEntries rows and reports the cut through the optional flag;
    // building logs the line asserted above.
    EXPECT_EQ(MainMenus::parseFastSql(list, &truncated).size(), MainMenus::kMaxFastSqlEntries);
    EXPECT_TRUE(truncated);

    ErrorLog::reset();
    // A lone CR or LF also ends a row. Ctrl+K is refused, b takes Shift+F2 and c, a repeat of
    // Shift+F2, is dropped; none of this is logged, since the log line only concerns the row cap.
    menus().buildShortcutMenu(QStringLiteral("a>>Ctrl+K\rb>>Shift+F2\nc>>Shift+F2"));
    ASSERT_EQ(menu("sk1")->actions().size(), 1) << "a key other than Shift+F1..F12 gives no item";
    EXPECT_EQ(menu("sk1")->actions().at(0)->text(), QStringLiteral("b"));
    EXPECT_TRUE(ErrorLog::isBlank());
}

TEST_F(MainWindow, ReleaseAllClosesFromTheLastAndStopsAtARefusal)
{
    QStringList order;
    FakeWorksheet* first = open(1, QStringLiteral("A>>ORCL(1)"));
    FakeWorksheet* second = open(2, QStringLiteral("B>>ORCL(2)"));
    FakeWorksheet* third = open(3, QStringLiteral("C>>ORCL(3)"));
    // Every worksheet appends its caption to order when asked to close, whether or not it agrees.
    for (FakeWorksheet* w : {first, second, third})
        w->closeOrder = &order;
    second->refuseClose = true;
    main->settings().connectionCounter = 4;

    // Children are asked from the last opened backwards: C closes, B refuses, and the loop stops
    // there, returning false with A and B still open.
    EXPECT_FALSE(main->releaseAll());
    EXPECT_EQ(order, (QStringList{"C>>ORCL(3)", "B>>ORCL(2)"})) << "the first child is never asked";
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), 2);
    // After a refusal the counter is left as it was.
    EXPECT_EQ(main->settings().connectionCounter, 4) << "numbers still in use are not handed out again";

    second->refuseClose = false;
    order.clear();
    // Once every child closes, the counter goes back to 1, from which the next database worksheet
    // is numbered 2, as NewConnectionNumbersTheWorksheetsByOutcome shows.
    action("acrall")->trigger();
    EXPECT_EQ(order, (QStringList{"B>>ORCL(2)", "A>>ORCL(1)"}));
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(main->settings().connectionCounter, 1);
}

TEST_F(MainWindow, LanguageCommandsSwitchEverythingAndBack)
{
    FakeWorksheet* worksheet = open(2, QStringLiteral("SCOTT>>ORCL(2)"));
    // The English captions are taken with a worksheet open, so the comparison at the end covers
    // the same set of menus.
    const QStringList english = allCaptions();
    ASSERT_EQ(worksheet->undoCaption(), QStringLiteral("Undo"));

    // Big5 switches menu titles, texts and tool tips, open worksheets, the checked language
    // command, the stored languageindex (2) and the message table that TranslateText reads.
    action("acchinesebig5")->trigger();
    EXPECT_EQ(menu("meedit")->title(), QStringLiteral("常用(&N)"));
    EXPECT_EQ(action("acexit")->text(), QStringLiteral("退出"));
    EXPECT_EQ(action("acexit")->toolTip(), QStringLiteral("退出"));
    EXPECT_EQ(action("Process1")->text(), QStringLiteral("數據庫信息"));
    EXPECT_EQ(worksheet->undoCaption(), QStringLiteral("復原")) << "worksheets follow with their own section";
    EXPECT_TRUE(action("acchinesebig5")->isChecked());
    EXPECT_FALSE(action("acenglish")->isChecked());
    EXPECT_EQ(Ttools01::ReadValue(main->settingsDocument(), "Var", "languageindex"), QStringLiteral("2"));
    EXPECT_EQ(TranslateText(QStringLiteral("message"), QStringLiteral("fmsql.cuser"), QString()),
              QStringLiteral("用戶變更成功!"));

    // The GB command stores index 1 and shows simplified characters.
    action("acchinesegb")->trigger();
    EXPECT_EQ(action("Process1")->text(), QStringLiteral("数据库信息"));
    EXPECT_EQ(Ttools01::ReadValue(main->settingsDocument(), "Var", "languageindex"), QStringLiteral("1"));

    action("acenglish")->trigger();
    EXPECT_EQ(worksheet->undoCaption(), QStringLiteral("Undo"));
    const QStringList back = allCaptions();
    // Comparing item by item up to the shorter length and then the sizes reports the first
    // differing caption even when the lists differ in length.
    for (int i = 0; i < std::min(english.size(), back.size()); ++i)
        EXPECT_EQ(back.at(i), english.at(i)) << "caption " << i;
    EXPECT_EQ(back.size(), english.size());
    EXPECT_EQ(Ttools01::ReadValue(main->settingsDocument(), "Var", "languageindex"), QStringLiteral("0"));
}

TEST_F(MainWindow, StartUpLoadsTheTableAndAppliesTheStoredLanguage)
{
    Tfmmain::Options options;
    options.showSplash = false;
    // The file has a section row "#Var" and "[key]:value" rows; languageindex 2 selects the
    // built-in Big5 captions at start-up.
    dir.write("Quillmate.ini", "#Var\r\n[languageindex]:2\r\n");
    {
        Tfmmain chinese(dir.folder(), options);
        EXPECT_EQ(chinese.menus()->menu(QStringLiteral("mead"))->title(), QStringLiteral("進階(&A)"));
        EXPECT_TRUE(chinese.menus()->action(QStringLiteral("acchinesebig5"))->isChecked());
    }

    // With lanfileflag 1 the captions come from language.txt, whose comma-separated fields are
    // picked by language index: index 2 takes the third field, "更多", not "More".
    dir.write("language.txt", QStringLiteral("#fmmain\r\n[mead.caption]:,More,更多\r\n").toUtf8());
    dir.write("Quillmate.ini", "#Var\r\n[languageindex]:2\r\n[lanfileflag]:1\r\n");
    {
        Tfmmain external(dir.folder(), options);
        EXPECT_EQ(external.menus()->menu(QStringLiteral("mead"))->title(), QStringLiteral("更多"));
        EXPECT_EQ(external.menus()->menu(QStringLiteral("meedit"))->title(), QStringLiteral("&Normal"))
            << "rows the file lacks keep their built-in English captions";
    }
}

TEST_F(MainWindow, ShowChildToolBarSkipsTheEditorOnlyWorksheet)
{
    // The check mark only toggles when the active child is a database worksheet; with no child or
    // the editor-only one it stays checked and no call is made.
    action("acshowc")->trigger(); // no child
    EXPECT_TRUE(action("acshowc")->isChecked());

    FakeWorksheet* editorOnly = open(0, QStringLiteral("===NO DB(>>0)==="));
    action("acshowc")->trigger();
    EXPECT_TRUE(action("acshowc")->isChecked());
    EXPECT_TRUE(editorOnly->calls.isEmpty());

    FakeWorksheet* database = open(1, QStringLiteral("SCOTT>>ORCL(1)"));
    action("acshowc")->trigger();
    EXPECT_FALSE(action("acshowc")->isChecked());
    action("acshowc")->trigger();
    EXPECT_TRUE(action("acshowc")->isChecked());
    // With a database worksheet each trigger flips the mark and tells that worksheet to hide or
    // show its tool bars.
    EXPECT_EQ(database->calls, (QStringList{"toolbars off", "toolbars on"}));
}

TEST_F(MainWindow, HelpShowsTheBuiltInManualInOneWindow)
{
    action("achelp")->trigger();
    // Only one help window is created; a second trigger shows the existing one, so exactly one
    // Tfmhelp child exists.
    action("achelp")->trigger(); // a second F1 raises the same window
    const QList<Tfmhelp*> windows = main->findChildren<Tfmhelp*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->isVisible());
    EXPECT_TRUE(dialogs.shownOf("error").isEmpty());
    // The contents tree is filled from the built-in manual, and loading it shows no error dialog.
    EXPECT_EQ(windows[0]->findChild<QTreeWidget*>(QStringLiteral("tvcontents"))->topLevelItem(0)->text(0),
              QStringLiteral("Quillmate manual"));
}

TEST_F(MainWindow, ToolBarAndHelpMenuCommandsCarryIcons)
{
    QToolBar* bar = main->findChild<QToolBar*>(QStringLiteral("toolb01"));
    ASSERT_NE(bar, nullptr);
    QStringList withoutIcon;
    // Separators are skipped because they never carry icons.
    for (QAction* command : bar->actions())
        if (!command->isSeparator() && command->icon().isNull())
            withoutIcon.append(command->objectName());
    EXPECT_TRUE(withoutIcon.isEmpty()) << withoutIcon.join(u' ').toStdString();
    EXPECT_TRUE(menu("Help1")->actions().contains(action("acabout")));
    EXPECT_FALSE(action("acabout")->icon().isNull());
}

TEST_F(MainWindow, ArrangementCommandsTileAndStepThroughTheChildren)
{
    // The window is sized and shown so the MDI viewport has real dimensions to tile into.
    main->resize(800, 600);
    main->show();
    FakeWorksheet* first = open(1, QStringLiteral("A>>ORCL(1)"));
    FakeWorksheet* second = open(2, QStringLiteral("B>>ORCL(2)"));
    const QRect area = main->mdiArea()->viewport()->rect();
    QMdiSubWindow* one = main->mdiArea()->subWindowList().at(0);
    QMdiSubWindow* two = main->mdiArea()->subWindowList().at(1);

    action("Vertical1")->trigger();
    // With two children, vertical tiling splits the width: for an 800-pixel-wide viewport each
    // child is 400 wide, the second starting at x = 400; horizontal tiling splits the height the
    // same way.
    EXPECT_EQ(one->geometry(), QRect(0, 0, area.width() / 2, area.height()));
    EXPECT_EQ(two->geometry().left(), area.width() / 2);
    action("Horizontal1")->trigger();
    EXPECT_EQ(one->geometry(), QRect(0, 0, area.width(), area.height() / 2));
    EXPECT_EQ(two->geometry().top(), area.height() / 2);

    // Previous steps from the second child to the first and shows it maximized; Next steps back
    // and moves the window list's check as well.
    action("Previous1")->trigger();
    EXPECT_EQ(main->mdiArea()->currentSubWindow()->widget(), first);
    EXPECT_TRUE(one->isMaximized());
    action("Next1")->trigger();
    EXPECT_EQ(main->mdiArea()->currentSubWindow()->widget(), second);
    EXPECT_EQ(main->windowList()->checkedCaption(), QStringLiteral("B>>ORCL(2)"));
}

namespace {

// A login that answers from a script.
class ScriptedLogin : public LoginService {
public:
    // Copies the scripted record into the caller's record and returns the next scripted outcome,
    // or 0 once the list is used up.
    int login(Tfmmain&, db::ConnectParams& record) override
    {
        record = answer;
        return outcomes.isEmpty() ? 0 : outcomes.takeFirst();
    }
    QList<int> outcomes;
    db::ConnectParams answer;
};

} // namespace

TEST_F(MainWindow, NewConnectionNumbersTheWorksheetsByOutcome)
{
    auto login = std::make_unique<ScriptedLogin>();
    auto factory = std::make_unique<RecordingFactory>();
    ScriptedLogin& answers = *login;
    RecordingFactory& created = *factory;
    main->setLoginService(std::move(login));
    main->setWorksheetFactory(std::move(factory));
    answers.answer.user = QStringLiteral("SCOTT");

    // Outcomes: 1 logs in, -1 fails, 0 cancels. The window numbers database worksheets from 2,
    // creates nothing on -1, and on the first cancel opens the editor-only worksheet, numbered 0
    // with user "(none)"; the second cancel opens no further one.
    answers.outcomes = {1, 1, -1, 0, 0};
    EXPECT_EQ(main->newConnection(), 1);
    // A newly created worksheet is shown maximized.
    EXPECT_TRUE(main->mdiArea()->currentSubWindow()->isMaximized());
    EXPECT_EQ(main->newConnection(), 1);
    EXPECT_EQ(main->newConnection(), -1);
    EXPECT_EQ(main->newConnection(), 0);
    EXPECT_EQ(main->newConnection(), 0);
    EXPECT_EQ(created.numbers, (QList<int>{2, 3, 0})) << "one editor-only worksheet however often cancelled";
    EXPECT_EQ(created.users, (QStringList{"SCOTT", "SCOTT", "(none)"}));
    EXPECT_EQ(MainMenus::worksheetOf(main->mdiArea()->currentSubWindow())->worksheetNumber(), 0);
    EXPECT_TRUE(menu("meedit")->menuAction()->isEnabled());
    EXPECT_FALSE(menu("mead")->menuAction()->isEnabled());

    ASSERT_TRUE(main->releaseAll());
    answers.outcomes = {1};
    // After Release All the counter is back at 1, so the next number is 2.
    main->newConnection();
    EXPECT_EQ(created.numbers.last(), 2) << "Release All starts the numbers again";

    main->settings().connectionCounter = 30000;
    // At 30000 the next number wraps to 1; the one after skips 2 because the worksheet numbered 2
    // is still open, giving 3.
    answers.outcomes = {1, 1};
    main->newConnection();
    EXPECT_EQ(created.numbers.last(), 1) << "numbers wrap after 30000";
    main->newConnection();
    EXPECT_EQ(created.numbers.last(), 3) << "2 is still open";

    // A factory failure makes newConnection return -1, adds no window and shows one error whose
    // message is the failure text followed by a fixed notice on its own line; the login record is
    // still kept as lastConnection.
    created.failWith = QStringLiteral("ORA-01017: invalid username/password; logon denied");
    answers.outcomes = {1};
    const qsizetype windows = main->mdiArea()->subWindowList().size();
    EXPECT_EQ(main->newConnection(), -1);
    EXPECT_EQ(main->mdiArea()->subWindowList().size(), windows);
    ASSERT_EQ(dialogs.shownOf("error").size(), 1);
    EXPECT_EQ(dialogs.shownOf("error")[0].message,
              QStringLiteral("ORA-01017: invalid username/password; logon denied\r\n**Login Winodw will close!**"));
    EXPECT_EQ(main->lastConnection().user, QStringLiteral("SCOTT"));
}

TEST_F(MainWindow, WithoutAWorksheetFactoryTheRecordIsKept)
{
    auto login = std::make_unique<ScriptedLogin>();
    login->outcomes = {1, 0};
    login->answer.user = QStringLiteral("HR");
    login->answer.server = QStringLiteral("ORCL");
    main->setLoginService(std::move(login));
    // Without a factory a successful login still returns 1 and keeps the record, but no worksheet
    // is opened, so the MDI area stays empty.
    EXPECT_EQ(main->newConnection(), 1);
    EXPECT_EQ(main->lastConnection().user, QStringLiteral("HR"));
    EXPECT_EQ(main->lastConnection().server, QStringLiteral("ORCL"));
    EXPECT_EQ(main->newConnection(), 0);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}
