#pragma once
// The worksheet: the main window's child in which the user writes and runs SQL on one session. It
// owns the session, its query objects, the shared tokenizer, up to eight editor sheets, the result
// area and the status bar, and hosts the tool windows, which reach the session through it.
//
//     auto* sheet = new Tfmsql(main, &recoveryStore);
//     QString error;
//     if (!sheet->setUp(2, record, error)) { delete sheet; ... }   // or setUpWithoutDatabase(0)
//     main.mdiArea()->addSubWindow(sheet)->showMaximized();
#include "app/worksheetservices.h"
#include "base/tsqld01.h"
#include "db/driver.h"
#include "editor/skyparser.h"
#include "worksheet/connectionsettings.h"
#include "worksheet/historywriter.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolBar;
class RecoveryStore;
class SheetRecovery;
class SqlRunController;
class Tfmmain;
class TmyEditor;
class WindowList;

namespace db {
class GridModel;
class Query;
class Session;
class StoredProc;
}

class Tfmsql : public QWidget, public WorksheetServices {
    Q_OBJECT
public:
    static constexpr int MaxSheets = 8;

    // `recovery` (may be null) keeps the sheets' texts safe from a crash.
    Tfmsql(Tfmmain& main, RecoveryStore* recovery, QWidget* parent = nullptr);
    ~Tfmsql() override;

    // Opens the worksheet's own session with a copy of `record` and sets everything up; false with
    // the server's or set-up's message in `error`.
    bool setUp(int number, const db::ConnectParams& record, QString& error);
    // The editor-only worksheet: no session, tool bars or result area.
    void setUpWithoutDatabase(int number);
    // After a change of user: labels, caption, recent statements, keywords, fetch size; `clear`
    // also empties the current editor.
    void refreshSessionState(bool clear);

    // WorksheetServices
    int worksheetNumber() const override { return m_number; }
    QString listCaption() const override;
    void runCommand(const QString& actionName) override;
    void gotoBookmark(const QString& caption) override;
    void freeBookmark(const QString& caption) override;
    void insertAtCaret(const QString& text) override;
    void setToolBarsVisible(bool visible) override;

    // What tool windows use.
    db::Session* session() const { return m_session.get(); }
    db::Query* qumain() const { return m_qumain; }
    db::Query* quget() const { return m_quget; }
    db::Query* quget1() const { return m_quget1; }
    db::Query* quget2() const { return m_quget2; }
    db::Query* quplan() const { return m_quplan; }
    db::StoredProc* spdbms() const { return m_spdbms; }
    TCustomSkyParser& tokenizer() { return m_sper1; }
    QString databaseLabel() const { return m_databaseLabel; }
    QString userLabel() const { return m_userLabel; }
    QString connectionSection() const { return m_connectionSection; }
    QString serverVersion() const { return m_serverVersion; }
    int fetchRows() const { return m_settings.fetchRows; }
    const ConnectionSettings& connectionSettings() const { return m_settings; }
    const QStringList& userList() const { return m_users; }
    Tfmmain& mainWindow() const { return m_main; }
    SqlRunController& runner() const { return *m_run; }
    QString lastStatement() const { return m_lastStatement; }
    void setLastStatement(const QString& text) { m_lastStatement = text; }
    const QString& activityLog() const { return m_activityLog; }
    bool isSetUp() const { return m_setUpDone; }

    // Runs a statement of a tool window with the worksheet's logging and history.
    QString RunSqlForWindow(db::Query& query, const QString& text, bool showErrors, bool openAsQuery);
    // Appends to the activity log (and its file, when this worksheet's autosave allows).
    void AddActivityLog(const QString& kind, const QString& statement, int status, const QString& info,
                        const QString& writeBack = QString());
    // Records a successful statement in the executed-SQL history; a failed write goes to the
    // error log and never turns the statement into a failure.
    void AddExecutedSQL(const QString& statement);
    const RecentStatements& recentStatements() const { return m_recent; }

    // Sheets.
    int sheetCount() const;
    int currentSheet() const;
    TmyEditor* currentEditor() const;
    TmyEditor* editorAt(int index) const;
    QString sheetCaption(int index) const;
    // False (after telling the user) when eight sheets are open already.
    bool newSheet();
    void closeCurrentSheet();
    void switchToSheet(int index);
    void renameSheet(int index);
    void saveEditorSequential();
    // Opens the texts that recovery files of a run that died hold, in sheets of their own (the first
    // reuses an empty current sheet; past eight sheets the rest join the last). The sheets show at
    // once and stay read-only until their text, read off the window's thread, is in; each file then
    // becomes its sheet's own. A sheet closed before that leaves its files for the next start.
    void openRecoveredTexts(const QStringList& files);
    // Writes the pending recovery texts now and waits until they are in their files.
    void flushRecovery();

    void testConnection();
    void showLookupSql();
    // The export dialog on the result grid's rows, with the current editor as its editor target.
    void saveGrid();

    QAction* action(const QString& name) const;
    QString statusText(int panel) const;
    void setStatusText(int panel, const QString& text);

    // The result area, for the run controller: the grid's model and view, the status bar, and bringing
    // the SQL Result page forward unless DBMS Output is showing.
    db::GridModel* resultModel() const { return m_grid; }
    QTableView* resultView() const { return dgecho; }
    QStatusBar* statusBar() const { return sb01; }
    void showResultPage();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void buildLayout();
    QWidget* buildToolBars();
    QWidget* buildResultArea();
    QWidget* buildInputAssistantPanel();
    void routeAction(const QString& name);
    void toggleObjectPanel();
    void toggleInputAssistantPanel();
    void closeInputAssistantPanel();
    void updateCaretPanel();
    void openSession(const db::ConnectParams& record);
    void readServerVersion();
    void registerInWindowList();
    bool closeSession(bool commitFirst, QString& error);
    void releaseSession();
    ActivityLogTarget activityTarget();

    Tfmmain& m_main;
    // Gone once the main window is being torn down: nothing of it may be used then.
    QPointer<WindowList> m_windowList;
    int m_number = 0;
    bool m_setUpDone = false;
    bool m_userChanged = false;
    std::unique_ptr<db::Session> m_session;
    db::Query* m_qumain = nullptr;
    db::Query* m_quget = nullptr;
    db::Query* m_quget1 = nullptr;
    db::Query* m_quget2 = nullptr;
    db::Query* m_quplan = nullptr;
    db::StoredProc* m_spdbms = nullptr;
    db::GridModel* m_grid = nullptr;
    TSkyParser m_sper1;
    SqlRunController* m_run = nullptr;
    SheetRecovery* m_recovery = nullptr;

    ConnectionSettings m_settings;
    QString m_databaseLabel;
    QString m_userLabel;
    QString m_connectionSection;
    QString m_serverVersion = QStringLiteral("9");
    QString m_activityLog;
    QString m_currentLogFile;
    qsizetype m_logWritten = 0;
    QString m_lastStatement;
    QStringList m_users;
    QStringList m_passwords;
    RecentStatements m_recent;
    int m_sequence = 1;

    QHash<QString, QAction*> m_actions;
    QMenu* m_editorMenu = nullptr;
    QWidget* cbar = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* tcmain = nullptr;
    QTabWidget* pc1 = nullptr;
    QWidget* tsresult = nullptr;
    QWidget* tsplan = nullptr;
    QWidget* tsdbms = nullptr;
    QTableView* dgecho = nullptr;
    QCheckBox* ckout = nullptr;
    QLineEdit* edoutsize = nullptr;
    QLabel* Panel4 = nullptr;
    QWidget* paview = nullptr;
    QWidget* pihelp = nullptr;
    QCheckBox* ckihelp = nullptr;
    QLineEdit* edinum = nullptr;
    QLineEdit* edlnum = nullptr;
    QStatusBar* sb01 = nullptr;
    QLabel* m_panels[4] = {};
};
