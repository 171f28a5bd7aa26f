/*
 * Builds the main window's menus and tool bars and routes their commands to the active worksheet.
 * Static tables give each routed item an object name, caption, key and worksheet command.
 * addRoutedItems turns each entry into an action whose trigger calls runCommand on the worksheet
 * in the current MDI child, if there is one. updateMenus enables the Normal and Advance menus from
 * the active worksheet's number and refreshes the bookmark lists. It runs at construction and
 * whenever the window list or the MDI area activates a child. Language switching and the
 * recent-scripts list write their state to the main window's settings document.
 */
#include "app/mainmenus.h"

#include "app/commandicons.h"
#include "app/dialogs.h"
#include "app/language.h"
#include "app/tfmabout.h"
#include "app/tfmhelp.h"
#include "app/tfmmain.h"
#include "app/translateform.h"
#include "app/windowlist.h"
#include "app/worksheetservices.h"
#include "base/tsqld01.h"

#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>

// One menu item that forwards to a worksheet command: the object name, the English caption, the
// key text in the form keysOf reads (empty for none) and the command string passed to runCommand.
struct MainMenus::RoutedItem {
    const char* name;
    const char* caption;
    const char* key;
    const char* command;
};

namespace {

// Separates the define text from the key text in a FastSQL line; a line without it becomes an item
// with no key.
const QString kFastSqlSeparator = QStringLiteral(">>");
// Each bookmark submenu has this many hidden slots, and captions beyond them are not shown.
const int kBookmarkItems = 10;

// Keys are written as the system shows them; "Enter" means both the main Return key and the
// keypad's Enter key.
QList<QKeySequence> keysOf(const char* text)
{
    if (!text || !*text)
        return {};
    const QString key = QString::fromLatin1(text);
    // Key text containing "Enter" gives two sequences, the Return form first; e.g. "Ctrl+Enter"
    // gives Ctrl+Return and Ctrl+Enter, and keyOfCommand reports only the first.
    if (!key.contains(QLatin1String("Enter")))
        return {QKeySequence(key, QKeySequence::PortableText)};
    return {QKeySequence(QString(key).replace(QLatin1String("Enter"), QLatin1String("Return")),
                         QKeySequence::PortableText),
            QKeySequence(key, QKeySequence::PortableText)};
}

const MainMenus::RoutedItem kSqlEditorItems[] = {
    {"Undo1", "Undo", "Ctrl+Z", "acundo"},
    {"Redo1", "Redo", "Ctrl+D", "acredo"},
    {"Copy1", "Copy", "", "accopy"},
    {"Cut1", "Cut", "", "accut"},
    {"Paste1", "Paste", "", "acpaste"},
    {"Delete1", "Delete", "", "acdelete"},
    {"IncreaseBlankSpace1", "Increase Blank Space", "", "acincblank"},
    {"DecreaseBlankSpace1", "Decrease Blank Space", "", "acdecblank"},
    {"SelectAll1", "Select All", "", "acselectall"},
    {"DeleteaLine1", "Delete a Line", "Ctrl+Y", "acdeletealine"},
    {"DeleteNullLines1", "Delete Null Lines", "Ctrl+N", "acrn"},
    {"GoaLine1", "Go a Line", "Ctrl+G", "acgoaline"},
    {"Replace1", "Replace", "Ctrl+R", "acreplace"},
    {"Find1", "Find", "Ctrl+F", "acfind"},
    {"ClearSQL1", "Clear", "Ctrl+Alt+C", "acclear"},
    {"PrintSQL1", "Print", "Ctrl+Alt+P", "acprint"},
    {"Save1", "Save SQL", "F2", "acsaveit"},
    {"LoadSQL1", "Load SQL", "F3", "acload"},
    {"Uppercase1", "Uppercase", "Ctrl+Alt+U", "acuppercase"},
    {"Lowercase1", "Lowercase", "Ctrl+Alt+L", "aclowercase"},
};

const MainMenus::RoutedItem kSheetItems[] = {
    {"NewSheet1", "New Sheet", "", "acnewts"},
    {"CloseCurrentSheet1", "Close Current Sheet", "", "acclosets"},
};

const MainMenus::RoutedItem kToolItems[] = {
    {"FormatString1", "Format String", "", "acfstr"},
    {"Calculator", "Calculator", "Ctrl+K", "acCalculator"},
    {"SQLColor1", "Color and Fonts", "Ctrl+L", "accolor"},
    {"FastSQL1", "FastSQL", "", "acfsql"},
    {"CommonSQL1", "Common SQL", "", "accommonsql"},
    {"empSQL2", "LookUp SQL", "Ctrl+T", "actsql"},
};

const MainMenus::RoutedItem kAdvanceItems[] = {
    {"ExecuteSQL1", "Execute Selected SQL", "F9", "acexecsql"},
    {"ExecuteCurrentStatement1", "Exetute Snippet SQL", "Ctrl+Enter", "acexestatement"},
    {"ExecCurrentLine1", "Execute Current Line", "Ctrl+F9", "acexeline"},
    {"exescript", "Execute Batch SQL", "Shift+Enter", "acexecbatch"},
    {"ableList1", "Object", "Ctrl+O", "acobj"},
    {"FiletoDataBase1", "xLOB Imp/Exp", "Ctrl+B", "acfiledb"},
    {"DebugProcedure1", "Exec Proc/Func...", "Ctrl+E", "acexecp"},
    {"SQLLoad1", "SQL Load", "Ctrl+Q", "acsqlload"},
    {"UpdateDB1", "SQL Update", "Ctrl+U", "acsqlupdate"},
    {"CompileInvalidObject1", "Compile Invalid Object", "Ctrl+J", "accompileobj"},
    {"SaveGrid1", "Save Grid", "Ctrl+S", "acsavegrid"},
    {"PrintGrid1", "Print Grid", "Ctrl+P", "acprintgrid"},
    {"A1", "Add a Bookmark", "", "acsetbookmark"},
};

const MainMenus::RoutedItem kSessionItems[] = {
    {"Reconnect2", "Test Connection", "Ctrl+Alt+T", "actestconn"},
    {"Reconnect1", "Change User", "Ctrl+Alt+R", "acchangeuser"},
    {"InputHelp1", "Input Help", "", "acihelp"},
    {"Commit1", "Commit", "", "accommit"},
    {"Rollback1", "Rollback", "", "acrollback"},
    {"Process1", "DBInfo", "Ctrl+I", "acdbinfo"},
};

// The command names worksheetEditorMenu returns, in order, with empty strings between groups.
const char* const kWorksheetEditorMenu[] = {"acundo", "acredo", "", "accut", "accopy", "acpaste", "acdelete",
                                           "acselectall", "", "acdeletealine", "acrn", "acfind", "acreplace",
                                           "acgoaline", "acuppercase", "aclowercase", "acclear", "", "acload",
                                           "acsaveit", "acprint"};

// The menu items above carry the editing and execution keys; these have no menu item. Esc breaks a
// running statement (while nothing runs its command is off and Esc reaches the editor).
// F3 and Shift+F3 are Load SQL and a FastSQL key here: finding again takes Ctrl with them (in the Find
// dialog itself F3 and Shift+F3 do).
const MainMenus::CommandKey kWorksheetKeys[] = {
    {"acsaveseq", "F4"},
    {"accancel", "Esc"},
    {"acfindnext", "Ctrl+F3"},
    {"acfindprevious", "Ctrl+Shift+F3"},
    {"accomment", "Ctrl+/"},
};

// True only for a single chord of Shift plus one of F1 to F12; e.g. Shift+F3 passes, while
// Ctrl+Shift+F3 and a bare F3 do not.
bool isFastSqlKey(const QKeySequence& key)
{
    if (key.count() != 1)
        return false;
    const QKeyCombination combination = key[0];
    return combination.keyboardModifiers() == Qt::ShiftModifier && combination.key() >= Qt::Key_F1
        && combination.key() <= Qt::Key_F12;
}

} // namespace

std::span<const char* const> MainMenus::worksheetEditorMenu()
{
    return kWorksheetEditorMenu;
}

std::span<const MainMenus::CommandKey> MainMenus::worksheetKeys()
{
    return kWorksheetKeys;
}

QKeySequence MainMenus::keyOfCommand(const QString& command)
{
    // Searches the menu tables in this order and then the key-only table. The first matching
    // command gives its first key, or an empty sequence when it has none; e.g. acexestatement
    // gives Ctrl+Return.
    for (std::span<const RoutedItem> items : {std::span<const RoutedItem>(kSqlEditorItems), std::span<const RoutedItem>(kSheetItems),
                                              std::span<const RoutedItem>(kToolItems), std::span<const RoutedItem>(kAdvanceItems),
                                              std::span<const RoutedItem>(kSessionItems)}) {
        for (const RoutedItem& item : items) {
            if (command == QLatin1String(item.command))
                return keysOf(item.key).value(0);
        }
    }
    for (const CommandKey& key : kWorksheetKeys) {
        if (command == QLatin1String(key.command))
            return keysOf(key.key).value(0);
    }
    return {};
}

QList<MainMenus::FastSqlItem> MainMenus::parseFastSql(const QString& list, bool* truncated)
{
    QList<FastSqlItem> items;
    if (truncated)
        *truncated = false;
    // Lines end at CR LF, CR or LF; the walk stops at the cap instead of splitting the whole text.
    for (qsizetype start = 0; start <= list.size();) {
        qsizetype end = start;
        while (end < list.size() && list[end] != u'\r' && list[end] != u'\n')
            ++end;
        const QString line = list.mid(start, end - start);
        start = end + 1;
        // Blank lines are skipped before the cap test, so they never count toward
        // kMaxFastSqlEntries.
        if (line.trimmed().isEmpty())
            continue;
        // The cap is hit only when another non-blank line follows, so a list of exactly
        // kMaxFastSqlEntries lines does not set the truncation flag.
        if (items.size() == kMaxFastSqlEntries) {
            if (truncated)
                *truncated = true;
            break;
        }
        const FastSqlLine parts = SplitFastSqlLine(line);
        // A line without the separator is kept whole as an item with no key.
        if (!line.contains(kFastSqlSeparator)) {
            items.append({line, QKeySequence()});
            continue;
        }
        // The key text names one of the twelve keys, such as Shift+F3; anything else gives an item
        // without a key.
        const QKeySequence key(parts.key, QKeySequence::PortableText);
        // The key text must read back the same apart from case; e.g. "shift+f3" is accepted, while
        // "Ctrl+F3" fails isFastSqlKey and gives an item without a key.
        const bool oneKey = isFastSqlKey(key)
            && key.toString(QKeySequence::PortableText).compare(parts.key, Qt::CaseInsensitive) == 0;
        // The item keeps only the define part of the line, as both its caption and the text it
        // inserts.
        items.append({parts.define, oneKey ? key : QKeySequence()});
    }
    return items;
}

MainMenus::MainMenus(Tfmmain& main)
    : QObject(&main)
    , m_main(main)
{
    // Menus come first because buildToolBars looks up actions by object name and reuses the tab
    // bar that buildMenus creates.
    buildMenus();
    buildToolBars();
    connect(m_windowList, &WindowList::activated, this, &MainMenus::updateMenus);
    // A worksheet child is passed to the window list by its caption. Any other child, or none,
    // updates the menus directly.
    connect(m_main.mdiArea(), &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* child) {
        if (WorksheetServices* worksheet = worksheetOf(child))
            m_windowList->activateWindow(worksheet->listCaption());
        else
            updateMenus();
    });
    updateMenus();
}

QAction* MainMenus::addCommand(QMenu* menu, const QString& name, const QString& caption,
                               const QList<QKeySequence>& keys)
{
    // Actions are direct children of the main window, which lets action() find them. A null menu
    // gives an action that sits in no menu.
    auto* action = new QAction(caption, &m_main);
    action->setObjectName(name);
    action->setShortcuts(keys);
    if (menu)
        menu->addAction(action);
    return action;
}

void MainMenus::addRoutedItems(QMenu* menu, QList<QAction*>& group, std::span<const RoutedItem> items)
{
    for (const RoutedItem& item : items) {
        QAction* action = addCommand(menu, QString::fromLatin1(item.name), QString::fromLatin1(item.caption),
                                     keysOf(item.key));
        const QString command = QString::fromLatin1(item.command);
        action->setData(command); // the worksheet command it runs
        // The command is captured by value, and with no worksheet active the trigger does nothing.
        connect(action, &QAction::triggered, this, [this, command] {
            if (WorksheetServices* worksheet = activeWorksheet())
                worksheet->runCommand(command);
        });
        group.append(action);
    }
}

void MainMenus::addBookmarkMenu(QMenu* parent, const QString& name, const QString& caption, bool go)
{
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(name);
    for (int i = 1; i <= kBookmarkItems; ++i) {
        QAction* item = menu->addAction(QString::number(i));
        item->setObjectName(name + QString::number(i));
        // Slots start hidden; updateBookmarkMenus shows one slot per bookmark caption.
        item->setVisible(false);
        connect(item, &QAction::triggered, this, [this, item, go] {
            WorksheetServices* worksheet = activeWorksheet();
            if (!worksheet)
                return;
            // Reverses the escaping done in updateBookmarkMenus. "&&" is parked as \x01, the
            // remaining single "&" are dropped, then "&" is restored; e.g. "A&&B" gives "A&B".
            const QString caption = item->text().replace(QLatin1String("&&"), QLatin1String("\x01"))
                                        .remove(QLatin1Char('&'))
                                        .replace(QLatin1Char('\x01'), QLatin1Char('&'));
            if (go)
                worksheet->gotoBookmark(caption);
            else
                worksheet->freeBookmark(caption);
        });
        // Bookmark slots join the Advance group, so they are enabled and disabled with it.
        m_advanceItems.append(item);
    }
}

void MainMenus::buildMenus()
{
    QMenuBar* bar = m_main.menuBar();
    auto addMenu = [bar](const QString& name, const QString& caption) {
        QMenu* menu = bar->addMenu(caption);
        menu->setObjectName(name);
        return menu;
    };

    QMenu* file = addMenu(QStringLiteral("Window1"), QStringLiteral("&File"));
    QAction* newConnection =
        addCommand(file, QStringLiteral("acnew"), QStringLiteral("New Connection"), keysOf("Ctrl+Alt+N"));
    QAction* releaseAll = addCommand(file, QStringLiteral("acrall"), QStringLiteral("Release All"));
    file->addSeparator();
    QMenu* recent = file->addMenu(QStringLiteral("Recent Scripts"));
    recent->setObjectName(QStringLiteral("mirecent"));
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
    file->addSeparator();
    QAction* exit = addCommand(file, QStringLiteral("acexit"), QStringLiteral("Exit"), keysOf("Ctrl+Alt+X"));
    connect(newConnection, &QAction::triggered, &m_main, &Tfmmain::newConnection);
    connect(releaseAll, &QAction::triggered, &m_main, &Tfmmain::releaseAll);
    connect(exit, &QAction::triggered, &m_main, &QWidget::close);

    QMenu* normal = addMenu(QStringLiteral("meedit"), QStringLiteral("&Normal"));
    QAction* showChild = addCommand(normal, QStringLiteral("acshowc"), QStringLiteral("Show Child ToolBar"),
                                    keysOf("F7"));
    showChild->setCheckable(true);
    showChild->setChecked(true);
    connect(showChild, &QAction::triggered, this, &MainMenus::toggleChildToolBar);
    normal->addSeparator();
    addRoutedItems(normal, m_normalItems, kSheetItems);
    QMenu* editor = normal->addMenu(QStringLiteral("SQL Editor"));
    editor->setObjectName(QStringLiteral("SQL1"));
    addRoutedItems(editor, m_normalItems, kSqlEditorItems);
    addRoutedItems(normal, m_normalItems, kToolItems);
    QAction* preferences = addCommand(normal, QStringLiteral("acpreferences"), QStringLiteral("Preferences"));
    connect(preferences, &QAction::triggered, &m_main, &Tfmmain::showPreferences);

    QMenu* advance = addMenu(QStringLiteral("mead"), QStringLiteral("&Advance"));
    addRoutedItems(advance, m_advanceItems, kAdvanceItems);
    addBookmarkMenu(advance, QStringLiteral("migo"), QStringLiteral("Goto a Bookmark"), true);
    addBookmarkMenu(advance, QStringLiteral("mifree"), QStringLiteral("Free a Bookmark"), false);
    addRoutedItems(advance, m_advanceItems, kSessionItems);

    QMenu* language = addMenu(QStringLiteral("Language1"), QStringLiteral("Language"));
    auto* languages = new QActionGroup(this);
    const struct {
        const char* name;
        const char* caption;
        int number;
    } languageCommands[] = {
        {"acenglish", "1.English", LanguageEnglish},
        {"acchinesebig5", "2.Chinese(BIG5)", LanguageChineseBig5},
        {"acchinesegb", "3.Chinese(GBK)", LanguageChineseGbk},
    };
    for (const auto& command : languageCommands) {
        QAction* action = addCommand(language, QString::fromLatin1(command.name), QString::fromLatin1(command.caption));
        action->setCheckable(true);
        languages->addAction(action);
        const int number = command.number;
        connect(action, &QAction::triggered, this, [this, number] { setLanguage(number); });
    }

    QMenu* window = addMenu(QStringLiteral("mewin"), QStringLiteral("&Window"));
    const struct {
        const char* name;
        const char* caption;
        Arrangement arrangement;
    } arrangements[] = {
        {"Vertical1", "Vertical", Arrangement::Vertical},
        {"Horizontal1", "Horizontal", Arrangement::Horizontal},
        {"Cascade1", "Cascade", Arrangement::Cascade},
        {"ArrangeIcons1", "ArrangeIcons", Arrangement::ArrangeIcons},
        {"Previous1", "Previous", Arrangement::Previous},
        {"Next1", "Next", Arrangement::Next},
    };
    for (const auto& item : arrangements) {
        QAction* action = addCommand(window, QString::fromLatin1(item.name), QString::fromLatin1(item.caption));
        const Arrangement arrangement = item.arrangement;
        connect(action, &QAction::triggered, this, [this, arrangement] { arrange(arrangement); });
    }

    QMenu* help = addMenu(QStringLiteral("Help1"), QStringLiteral("&Help"));
    QAction* helpCommand = addCommand(help, QStringLiteral("achelp"), QStringLiteral("Help"), keysOf("F1"));
    connect(helpCommand, &QAction::triggered, this, &MainMenus::showHelp);
    QAction* aboutCommand = addCommand(help, QStringLiteral("acabout"), QStringLiteral("About Quillmate"));
    connect(aboutCommand, &QAction::triggered, this, &MainMenus::showAbout);

    QMenu* shortKeys = addMenu(QStringLiteral("sk1"), QStringLiteral("ShortKey"));
    // Kept off the menu bar; buildShortcutMenu fills it with FastSQL actions that are reached only
    // by their keys.
    shortKeys->menuAction()->setVisible(false);

    auto* tabs = new QTabBar(&m_main);
    tabs->setObjectName(QStringLiteral("tcwinn"));
    tabs->setShape(QTabBar::RoundedSouth);
    tabs->setDocumentMode(true);
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    // buildToolBars finds this tab bar again by object name and places it on the bottom bar.
    m_windowList = new WindowList(window, tabs, m_main.mdiArea(), this);
}

void MainMenus::buildToolBars()
{
    QToolBar* tools = m_main.addToolBar(QStringLiteral("toolb01"));
    tools->setObjectName(QStringLiteral("toolb01"));
    tools->setMovable(false);
    tools->toggleViewAction()->setVisible(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A null entry stands for a separator.
    const char* const buttons[] = {"acexit", "acnew", "acrall", nullptr, "achelp"};
    for (const char* button : buttons) {
        if (!button) {
            tools->addSeparator();
            continue;
        }
        // Each name must be an action that buildMenus created, because action() returns null for
        // any other name.
        QAction* command = action(QString::fromLatin1(button));
        command->setIcon(CommandIcon(command->objectName()));
        tools->addAction(command);
    }
    // About is not on the bar, but it gets its icon for the Help menu.
    action(QStringLiteral("acabout"))->setIcon(CommandIcon(QStringLiteral("acabout")));
    ShowCommandToolTips(tools);

    auto* bottom = new QToolBar(&m_main);
    bottom->setMovable(false);
    bottom->toggleViewAction()->setVisible(false);
    bottom->addWidget(m_main.findChild<QTabBar*>(QStringLiteral("tcwinn")));
    m_main.addToolBar(Qt::BottomToolBarArea, bottom);
}

QAction* MainMenus::action(const QString& name) const
{
    // Only direct children are searched. Actions from addCommand are found; actions a menu creates
    // itself, such as bookmark slots, are not.
    return m_main.findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

QMenu* MainMenus::menu(const QString& name) const
{
    return m_main.menuBar()->findChild<QMenu*>(name);
}

WorksheetServices* MainMenus::worksheetOf(QMdiSubWindow* child)
{
    // The dynamic_cast is needed because a child may hold any widget, and only widgets
    // implementing WorksheetServices count as worksheets.
    return child ? dynamic_cast<WorksheetServices*>(child->widget()) : nullptr;
}

WorksheetServices* MainMenus::activeWorksheet() const
{
    return worksheetOf(m_main.mdiArea()->currentSubWindow());
}

void MainMenus::updateMenus()
{
    const WorksheetServices* worksheet = activeWorksheet();
    // -1 means there is no worksheet. Normal needs a number of 0 or more and Advance one above 0,
    // so worksheet 0 gets Normal only.
    const int number = worksheet ? worksheet->worksheetNumber() : -1;
    const bool normal = number >= 0;
    const bool advance = number > 0;
    menu(QStringLiteral("meedit"))->menuAction()->setEnabled(normal);
    menu(QStringLiteral("mead"))->menuAction()->setEnabled(advance);
    // The items' own shortcuts must follow their menu.
    for (QAction* item : std::as_const(m_normalItems))
        item->setEnabled(normal);
    for (QAction* item : std::as_const(m_advanceItems))
        item->setEnabled(advance);
    updateBookmarkMenus();
}

void MainMenus::updateBookmarkMenus()
{
    const WorksheetServices* worksheet = activeWorksheet();
    const QStringList captions = worksheet ? worksheet->bookmarkCaptions() : QStringList();
    bool any = false;
    for (const QString& name : {QStringLiteral("migo"), QStringLiteral("mifree")}) {
        QMenu* list = menu(name);
        for (int i = 1; i <= kBookmarkItems; ++i) {
            QAction* item = list->findChild<QAction*>(name + QString::number(i), Qt::FindDirectChildrenOnly);
            if (!item)
                continue;
            // Slot i shows the i-th caption. Captions beyond kBookmarkItems are dropped, and an
            // empty caption hides its slot.
            const QString caption = captions.value(i - 1);
            item->setVisible(!caption.isEmpty());
            if (!caption.isEmpty()) {
                // A name holding "&" must not turn into a menu accelerator.
                item->setText(QString(caption).replace(QLatin1Char('&'), QLatin1String("&&")));
                any = true;
            }
        }
    }
    // Both submenus are enabled only when at least one slot in either of them shows a caption.
    menu(QStringLiteral("migo"))->menuAction()->setEnabled(any);
    menu(QStringLiteral("mifree"))->menuAction()->setEnabled(any);
}

QStringList MainMenus::recentScripts() const
{
    // The stored value is split on runs of CR and LF with empty parts dropped, then cut to
    // kRecentScripts entries.
    QStringList paths = Ttools01::ReadValue(m_main.settingsDocument(), QStringLiteral("Var"),
                                            QStringLiteral("recentscripts"))
                            .split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
    return paths.mid(0, kRecentScripts);
}

void MainMenus::addRecentScript(const QString& path)
{
    QStringList paths = recentScripts();
    // An existing entry moves to the front instead of being duplicated, and the second cut drops
    // the oldest entry once the list is full.
    paths.removeAll(path);
    paths.prepend(path);
    Ttools01::WriteValue(m_main.settingsDocument(), QStringLiteral("Var"), QStringLiteral("recentscripts"),
                         paths.mid(0, kRecentScripts).join(QLatin1String("\r\n")));
}

void MainMenus::fillRecentMenu(QMenu* menu)
{
    menu->clear();
    WorksheetServices* worksheet = activeWorksheet();
    int number = 0;
    for (const QString& path : recentScripts()) {
        // Accelerators run 1 to 9 and then 0, so a tenth entry gets "&0".
        QAction* item = menu->addAction(QLatin1Char('&') + QString::number(++number % 10) + QLatin1Char(' ') + path);
        // Entries are disabled when no worksheet is active, because the script opens into the
        // active worksheet.
        item->setEnabled(worksheet != nullptr);
        connect(item, &QAction::triggered, this, [this, path] {
            if (WorksheetServices* active = activeWorksheet())
                active->openScript(path);
        });
    }
    // An empty list shows one disabled "-" item, so the submenu is never blank.
    if (number == 0)
        menu->addAction(QStringLiteral("-"))->setEnabled(false);
}

void MainMenus::setLanguage(int number)
{
    // Applies the language first, then stores the number in the settings object and writes it to
    // Var/languageindex in the settings document.
    applyLanguage(number);
    m_main.settings().languageNumber = number;
    Ttools01::WriteValue(m_main.settingsDocument(), QStringLiteral("Var"), QStringLiteral("languageindex"),
                         QString::number(number));
}

void MainMenus::applyLanguage(int number)
{
    SetCurrentLanguageNumber(number);
    LoadQtTranslations(number);
    const LanguageTable& table = CurrentLanguageTable();
    TranslateForm(&m_main, table, number, QStringLiteral("fmmain"));
    // Indexed by language number (0 English, 1 GBK, 2 Big5) to match LanguageNumber; a number out
    // of range checks no item.
    const char* commands[] = {"acenglish", "acchinesegb", "acchinesebig5"};
    if (number >= 0 && number < 3)
        action(QString::fromLatin1(commands[number]))->setChecked(true);
    // Open worksheets are translated from the fmsql section, and other children are left as they
    // are.
    for (QMdiSubWindow* child : m_main.mdiArea()->subWindowList()) {
        if (worksheetOf(child))
            TranslateForm(child->widget(), table, number, QStringLiteral("fmsql"));
    }
}

void MainMenus::buildShortcutMenu(const QString& list)
{
    QMenu* shortKeys = menu(QStringLiteral("sk1"));
    // Deleting the previous FastSQL actions also removes them from the hidden menu and from the
    // window.
    qDeleteAll(m_shortcutItems);
    m_shortcutItems.clear();
    bool truncated = false;
    const QList<FastSqlItem> items = parseFastSql(list, &truncated);
    if (truncated)
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("fastsql"),
                             QStringLiteral("The FastSQL list holds more than %1 entries; only the first %1 are read.")
                                 .arg(kMaxFastSqlEntries));
    // The menu is never shown, so only a key reaches an item, and a key shared by two items would
    // reach neither: the first entry of each key has the item.
    QList<QKeySequence> taken;
    for (const FastSqlItem& item : items) {
        // Items without a key are dropped; e.g. of two lines bound to Shift+F3, only the first
        // gets an action.
        if (item.key.isEmpty() || taken.contains(item.key))
            continue;
        taken.append(item.key);
        // Shown as written: "&" in a define string is text, not a mnemonic.
        auto* action = new QAction(QString(item.caption).replace(QLatin1Char('&'), QLatin1String("&&")), &m_main);
        action->setShortcut(item.key);
        const QString text = item.caption;
        connect(action, &QAction::triggered, this, [this, text] {
            if (WorksheetServices* worksheet = activeWorksheet())
                worksheet->insertAtCaret(text);
        });
        shortKeys->addAction(action);
        // The menu is never shown; the window itself carries the keys.
        m_main.addAction(action);
        m_shortcutItems.append(action);
    }
}

void MainMenus::toggleChildToolBar(bool checked)
{
    WorksheetServices* worksheet = activeWorksheet();
    // With no worksheet, or with worksheet 0, the toggle is undone so the check mark keeps its
    // earlier state.
    if (!worksheet || worksheet->worksheetNumber() == 0) {
        action(QStringLiteral("acshowc"))->setChecked(!checked);
        return;
    }
    worksheet->setToolBarsVisible(checked);
}

void MainMenus::tileChildren(bool sideBySide)
{
    QMdiArea* mdi = m_main.mdiArea();
    QList<QMdiSubWindow*> children;
    // Only visible, non-minimized children are tiled, and each one is restored from maximized
    // first.
    for (QMdiSubWindow* child : mdi->subWindowList()) {
        if (child->isVisible() && !child->isMinimized())
            children.append(child);
    }
    if (children.isEmpty())
        return;
    const QRect area = mdi->viewport()->rect();
    const int count = static_cast<int>(children.size());
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children.at(i);
        child->showNormal();
        if (sideBySide) {
            // Edges are computed as width*i/count, so rounding is spread across the children and
            // the last one ends exactly at the edge; e.g. width 1000 and three children give
            // 0-333, 333-666 and 666-1000.
            const int left = area.width() * i / count;
            child->setGeometry(left, 0, area.width() * (i + 1) / count - left, area.height());
        } else {
            const int top = area.height() * i / count;
            child->setGeometry(0, top, area.width(), area.height() * (i + 1) / count - top);
        }
    }
}

void MainMenus::arrangeMinimized()
{
    QMdiArea* mdi = m_main.mdiArea();
    const QRect area = mdi->viewport()->rect();
    // Minimized children are lined up from the left along the bottom edge, each placed after the
    // previous one's width.
    int left = 0;
    for (QMdiSubWindow* child : mdi->subWindowList()) {
        if (!child->isMinimized())
            continue;
        const QSize size = child->size();
        child->move(left, area.height() - size.height());
        left += size.width();
    }
}

void MainMenus::arrange(Arrangement arrangement)
{
    QMdiArea* mdi = m_main.mdiArea();
    switch (arrangement) {
    case Arrangement::Vertical:
        tileChildren(true);
        break;
    case Arrangement::Horizontal:
        tileChildren(false);
        break;
    case Arrangement::Cascade:
        mdi->cascadeSubWindows();
        break;
    case Arrangement::ArrangeIcons:
        arrangeMinimized();
        break;
    case Arrangement::Previous:
    case Arrangement::Next:
        // Previous and Next switch the active child and then maximize it.
        if (arrangement == Arrangement::Previous)
            mdi->activatePreviousSubWindow();
        else
            mdi->activateNextSubWindow();
        if (QMdiSubWindow* child = mdi->currentSubWindow())
            child->showMaximized();
        break;
    }
}

void MainMenus::showHelp()
{
    // The help window is created on first use and shown again on later calls; it deletes itself
    // when closed.
    if (!m_help) {
        m_help = new Tfmhelp(&m_main);
        m_help->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void MainMenus::showAbout()
{
    // About runs modally and is destroyed when this call returns.
    Tfmabout about(&m_main);
    about.exec();
}
