#pragma once
// The main window's menus, tool bar and window tab bar, and the commands behind them: routing of
// the Normal and Advance items to the active worksheet, window arrangement, Help, Show Child
// ToolBar, the language commands, the FastSQL shortcut menu and the two bookmark menus.
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <span>

class QAction;
class QMenu;
class QMdiSubWindow;
class QWidget;
class Tfmmain;
class WindowList;
class WorksheetServices;

class MainMenus : public QObject {
    Q_OBJECT
public:
    enum class Arrangement { Vertical, Horizontal, Cascade, ArrangeIcons, Previous, Next };

    // One entry of the FastSQL setting: the text before the last ">>" and the key after it, one
    // of Shift+F1 to Shift+F12 (empty when the text names no such key).
    struct FastSqlItem {
        QString caption;
        QKeySequence key;
    };
    // However long the setting has grown, only its first entries are read; `truncated` tells
    // whether there were more.
    static constexpr int kMaxFastSqlEntries = 1000;
    static QList<FastSqlItem> parseFastSql(const QString& list, bool* truncated = nullptr);

    // Builds everything on `main`, which owns the result.
    explicit MainMenus(Tfmmain& main);

    WindowList* windowList() const { return m_windowList; }
    // A command or menu of the main window by component name ("acshowc", "migo", ...).
    QAction* action(const QString& name) const;
    QMenu* menu(const QString& name) const;

    // The worksheet behind a child window (or the current one), or nullptr.
    static WorksheetServices* worksheetOf(QMdiSubWindow* child);
    WorksheetServices* activeWorksheet() const;

    // Normal is enabled while a worksheet is current, Advance while it has a database.
    void updateMenus();
    // The Goto and Free a Bookmark menus show the active worksheet's bookmarks: an item for each slot in
    // use, both menus disabled while there is none.
    void updateBookmarkMenus();
    // The language commands: switch the main window and every worksheet to language `number`
    // and store the choice as Var/languageindex.
    void setLanguage(int number);
    // Switches without storing (start-up applies the stored choice).
    void applyLanguage(int number);
    // Replaces the hidden shortcut menu by the entries of the FastSQL setting: one item for each of
    // the twelve keys, the first entry that names it. A list cut short goes to the error log.
    void buildShortcutMenu(const QString& list);
    void arrange(Arrangement arrangement);
    // Shows the manual in the help window (one window, raised when already open).
    void showHelp();
    // The About box: version, build date, the libraries' versions and licences.
    void showAbout();
    // The File menu's Recent Scripts: the scripts last loaded or saved, newest first, kept as
    // Var/recentscripts. Choosing one opens it in the active worksheet's current sheet.
    static constexpr int kRecentScripts = 10;
    void addRecentScript(const QString& path);
    QStringList recentScripts() const;

    // A menu item that runs the active worksheet's command of the same name.
    struct RoutedItem;

    // The worksheet's own menu and keys, by command name: its editor's pop-up menu (an empty name is a
    // separator), and the keys its commands carry themselves, which act inside the worksheet only.
    struct CommandKey {
        const char* command;
        const char* key;
    };
    static std::span<const char* const> worksheetEditorMenu();
    static std::span<const CommandKey> worksheetKeys();
    // The key of a worksheet command, from its menu item or its own key (empty when it has none).
    static QKeySequence keyOfCommand(const QString& command);

private:
    void buildMenus();
    void buildToolBars();
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption,
                        const QList<QKeySequence>& keys = {});
    void addRoutedItems(QMenu* menu, QList<QAction*>& group, std::span<const RoutedItem> items);
    void addBookmarkMenu(QMenu* parent, const QString& name, const QString& caption, bool go);
    void toggleChildToolBar(bool checked);
    void tileChildren(bool sideBySide);
    void arrangeMinimized();
    void fillRecentMenu(QMenu* menu);

    Tfmmain& m_main;
    WindowList* m_windowList = nullptr;
    QList<QAction*> m_normalItems;
    QList<QAction*> m_advanceItems;
    QList<QAction*> m_shortcutItems;
    QPointer<QWidget> m_help;
};
