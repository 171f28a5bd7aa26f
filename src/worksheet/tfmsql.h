#pragma once
// The worksheet: the main window's child in which the user writes and runs SQL on one session. It
// holds the form: up to eight editor sheets with their shared tokenizer, the result area, the panels,
// the status bar, and the questions it asks. Its session half (the session, the query objects, the
// executor, the logs) is a WorksheetSession, which is also the context its tool windows get.
//
//     auto* sheet = new Tfmsql(main, &recoveryStore);
//     QString error;
//     if (!sheet->setUp(2, record, error)) { delete sheet; ... }   // or setUpWithoutDatabase(0)
//     main.mdiArea()->addSubWindow(sheet)->showMaximized();
#include "app/worksheetservices.h"
#include "db/driver.h"
#include "editor/skyparser.h"
#include "worksheet/worksheetsession.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class CompletionIndex;
class ObjectSearchPanel;
class TinputHelper;
class OutputPage;
class PlanPage;
class QMenu;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTableView;
class QToolBar;
class RecoveryStore;
class ResultGridTools;
class SheetRecovery;
class SqlRunController;
class Tfmmain;
class TmyEditor;
class WindowList;

namespace db {
class GridModel;
}

class Tfmsql : public QWidget, public WorksheetServices, public WorksheetWindow {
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
    QStringList bookmarkCaptions() const override;
    // (also WorksheetWindow) Inserts at the caret of the current editor, replacing the selection.
    void insertAtCaret(const QString& text) override;
    void setToolBarsVisible(bool visible) override;
    void openScript(const QString& path) override;

    // WorksheetWindow: the current editor as the context's editor target.
    QString editorText() const override;
    void replaceEditorText(const QString& text, int caretLine) override;
    bool compileObject(const QString& owner, const QString& type, const QString& name) override;

    // The session half, and the context the worksheet's tool windows get.
    WorksheetSession& context() const { return *m_context; }
    TCustomSkyParser& tokenizer() { return m_sper1; }
    Tfmmain& mainWindow() const { return m_main; }
    SqlRunController& runner() const { return *m_run; }
    QString lastStatement() const { return m_lastStatement; }
    void setLastStatement(const QString& text) { m_lastStatement = text; }
    bool isSetUp() const { return m_setUpDone; }

    // Sheets.
    int sheetCount() const;
    int currentSheet() const;
    TmyEditor* currentEditor() const;
    TmyEditor* editorAt(int index) const;
    QString sheetCaption(int index) const;
    // False (after telling the user) when eight sheets are open already.
    bool newSheet();
    void closeCurrentSheet();
    // Closes the whole worksheet as its close box does: through its frame in the main window's MDI
    // area when it has one, so the frame, its tab and its window-list entry go with it.
    void closeWindow();
    // The captions of the sheets whose text was typed, pasted or restored and not saved since; blank
    // text does not count.
    QStringList unsavedSheets() const;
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
    // The object search panel (paview).
    ObjectSearchPanel& objectPanel() const { return *paview; }
    // The result area's Explain Plan and DBMS Output pages.
    PlanPage& planPage() const { return *m_planPage; }
    OutputPage& outputPage() const { return *m_outputPage; }
    // Explain Plan (acplan): the selection, or without one the statement under the caret.
    void explainPlan();
    // Hidden (the object search panel) and Input Assistant.
    void toggleObjectPanel();
    void toggleInputAssistantPanel();
    // The result grid's tools: printing, bookmarks, widths, the value viewer.
    ResultGridTools& gridTools() const { return *m_gridTools; }
    // Gives the parser, every sheet's editor and the result grid the main window's colour and font scheme.
    void applyScheme();
    // The input assistant and what it completes from: the keywords, and with "All" or "Selected" the
    // user's object names, read once per session.
    TinputHelper& inputAssistant() const { return *m_assistant; }
    // Reads the user's object names again (after a change of user, or on demand).
    void refreshAssistantNames();
    // Save Grid: the export dialog on the result grid's rows, unless the result is closed or busy.
    void saveGrid();
    // Shows the tool window of that name modally for this worksheet's context and returns it closed, for
    // a tool that hands something back; a name nobody registered is "not available" (nullptr).
    std::unique_ptr<QDialog> openTool(const QString& name, const QString& argument = QString());
    bool hasTool(const QString& name) const;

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
    void closeInputAssistantPanel();
    void updateCaretPanel();
    void updateAssistantWords();
    void registerInWindowList();
    void applySchemeTo(TmyEditor* editor);

    Tfmmain& m_main;
    // Gone once the main window is being torn down: nothing of it may be used then.
    QPointer<WindowList> m_windowList;
    int m_number = 0;
    bool m_setUpDone = false;
    db::GridModel* m_grid = nullptr;
    TSkyParser m_sper1;
    SqlRunController* m_run = nullptr; // the executor's host: outlives the session
    ResultGridTools* m_gridTools = nullptr;
    std::unique_ptr<WorksheetSession> m_context;
    SheetRecovery* m_recovery = nullptr;

    TinputHelper* m_assistant = nullptr;
    std::unique_ptr<CompletionIndex> m_completion;
    QStringList m_assistantNames; // every object of the user, "NAME : TYPE"
    bool m_namesRead = false;

    QString m_lastStatement;
    int m_sequence = 1;

    QHash<QString, QAction*> m_actions;
    QMenu* m_editorMenu = nullptr;
    QWidget* cbar = nullptr;
    QToolBar* ToolBar3 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QTabWidget* tcmain = nullptr;
    QTabWidget* pc1 = nullptr;
    QWidget* tsresult = nullptr;
    PlanPage* m_planPage = nullptr;     // tsplan
    OutputPage* m_outputPage = nullptr; // tsdbms
    QTableView* dgecho = nullptr;
    QLabel* Panel4 = nullptr;
    ObjectSearchPanel* paview = nullptr;
    QWidget* pihelp = nullptr;
    QCheckBox* ckihelp = nullptr;
    QLineEdit* edinum = nullptr;
    QLineEdit* edlnum = nullptr;
    QStatusBar* sb01 = nullptr;
    QLabel* m_panels[4] = {};
};
