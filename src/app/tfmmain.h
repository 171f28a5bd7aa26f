#pragma once
// The main window: a multiple-document frame that owns the settings document, the language table,
// the picture holder and the logs, and runs start-up and the confirmed exit.
#include "app/appsettings.h"
#include "app/tfmpicture.h"
#include "app/toolregistry.h"
#include "db/driver.h"
#include "editor/colorscheme.h"

#include <QMainWindow>

#include <memory>

class LoginService;
class MainMenus;
class QMdiArea;
class WindowList;
class WorksheetFactory;

class Tfmmain : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        bool showSplash = true; // tests start without the timed start-up window
    };

    explicit Tfmmain(const QString& programFolder, QWidget* parent = nullptr);
    Tfmmain(const QString& programFolder, const Options& options, QWidget* parent = nullptr);
    ~Tfmmain() override;

    const AppSettings& settings() const { return m_settings; }
    AppSettings& settings() { return m_settings; }
    KeyDocument& settingsDocument() { return m_document; }
    const Tfmpicture& pictures() const { return m_pictures; }
    QMdiArea* mdiArea() const { return m_mdi; }
    // Menus, tool bar and window list; worksheets register with the window list.
    MainMenus* menus() const { return m_menus; }
    WindowList* windowList() const;

    // The exit question; true when the user answers Yes.
    bool confirmExit();
    // Closes every child window, last first, each with its own close handling; stops at the first
    // that refuses. Worksheet numbers start again at 1 only when every child has closed.
    bool releaseAll();
    // Saves the settings and appends the exit log (after a confirmed exit).
    void shutDown();

    // The colour and font scheme of every editor and result grid, read at start-up.
    const ColorScheme& colorScheme() const { return m_scheme; }
    ColorScheme& colorScheme() { return m_scheme; }
    // The fonts the scheme falls back to: a fixed-pitch one for the editor, the window's for the grid.
    SchemeFonts schemeFonts() const;
    // After the scheme was changed or looked at: a new scheme stamp, and every worksheet applies it.
    void schemeChanged();

    // Shows the Preferences window modally.
    void showPreferences();

    // Replaces the FastSQL list: the setting (written back at exit) and the shortcut keys at once.
    void setFastSqlList(const QString& list);

    // The tool windows by name; every subsystem registers its own at start (see main.cpp).
    ToolRegistry& tools() { return m_tools; }
    const ToolRegistry& tools() const { return m_tools; }

    // The login dialog and the worksheet behind New Connection; the main window owns them.
    void setLoginService(std::unique_ptr<LoginService> service);
    void setWorksheetFactory(std::unique_ptr<WorksheetFactory> factory);
    // New Connection: the login dialog, then a worksheet for its outcome. Returns the outcome:
    // -1 failed (also when the worksheet could not be set up), 0 cancelled, 1 connected.
    int newConnection();
    // Script files to open in sheets once the first login (or its cancelling) has opened a worksheet.
    void openScriptsAfterLogin(const QStringList& files) { m_scriptsAtStart = files; }
    // The record of the last successful login; every new worksheet gets a copy of it.
    const db::ConnectParams& lastConnection() const { return m_lastConnection; }

signals:
    void colorSchemeChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startUp();
    void loadUserPicture();
    void showSplash();
    void buildFrame();
    bool hasWorksheet(int number) const;
    int nextWorksheetNumber();
    bool openWorksheet(int number, const db::ConnectParams* record);

    Options m_options;
    AppSettings m_settings;
    KeyDocument m_document;
    Tfmpicture m_pictures;
    QMdiArea* m_mdi = nullptr;
    MainMenus* m_menus = nullptr;
    bool m_shutDown = false;
    bool m_shownOnce = false;
    ToolRegistry m_tools;
    ColorScheme m_scheme;
    std::unique_ptr<LoginService> m_loginService;
    std::unique_ptr<WorksheetFactory> m_worksheetFactory;
    db::ConnectParams m_lastConnection;
    QStringList m_scriptsAtStart;
};
