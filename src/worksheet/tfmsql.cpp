/*
 * A worksheet window: a tab of editor text per sheet above a result area with the grid, plan and
 * output pages, plus tool bars, four status panels, a hidden object search panel and a floating
 * input assistant panel. Each command is a named QAction built from the worksheet command table
 * and looked up by name wherever a button, menu or page needs it. Database work goes through the
 * worksheet session, built around the run controller and owning the main query the grid shows.
 * setUp opens the session and lists the window; closeEvent asks about unsaved text, running work
 * and commit before releasing the session.
 */
#include "worksheet/tfmsql.h"

#include "app/commandicons.h"
#include "app/dialogs.h"
#include "app/language.h"
#include "app/mainmenus.h"
#include "app/tfmmain.h"
#include "app/toolregistry.h"
#include "app/translateform.h"
#include "app/windowlist.h"
#include "db/dberror.h"
#include "db/gridmodel.h"
#include "db/query.h"
#include "db/session.h"
#include "editor/colorscheme.h"
#include "editor/completionsource.h"
#include "editor/sqlprofile.h"
#include "editor/tinputhelper.h"
#include "editor/tmyeditor.h"
#include "platform/textfile.h"
#include "worksheet/sheetrecovery.h"
#include "worksheet/editorcommands.h"
#include "worksheet/editortarget.h"
#include "worksheet/editorzoom.h"
#include "worksheet/objectcompile.h"
#include "worksheet/objectsearch.h"
#include "worksheet/objectsearchpanel.h"
#include "worksheet/outputpage.h"
#include "worksheet/planpage.h"
#include "worksheet/recoveredtextloader.h"
#include "worksheet/resultgrid.h"
#include "worksheet/resultgridtools.h"
#include "worksheet/resultnavigator.h"
#include "worksheet/sqlexecutor.h"
#include "worksheet/sqlruncontroller.h"
#include "worksheet/statementselect.h"
#include "worksheet/worksheetcommands.h"
#include "worksheet/worksheetnames.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

// The window's object name, also the source name of the error log entries this file writes.
const QString kWindow = QStringLiteral("fmsql");

// The maximum queue number of Save Editor Sequential: asked once, kept for the rest of the run.
int g_saveQueueMaximum = 0;

// A busy cursor for the moments the window waits on the server.
class BusyCursor {
public:
    // The override cursor is undone when the object leaves scope, also on an early return; copying
    // is deleted so one cursor is never restored twice.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Sets the object name and returns the same pointer, so a widget is created, named and stored in
// one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

} // namespace

Tfmsql::Tfmsql(Tfmmain& main, RecoveryStore* recovery, QWidget* parent)
    : QWidget(parent)
    , m_main(main)
    , m_windowList(main.windowList())
{
    setObjectName(kWindow);
    ApplySqlProfile(m_sper1);
    // Created first: the worksheet session takes the run controller by reference in its
    // constructor.
    m_run = new SqlRunController(*this);
    m_run->setObjectName(QStringLiteral("sqlrun"));
    m_context = std::make_unique<WorksheetSession>(*m_run, *this, main.settings(), main.settingsDocument());
    // Without a recovery store m_recovery stays null, and every use of it checks for that.
    if (recovery)
        m_recovery = new SheetRecovery(*recovery, this);

    // Actions come before the layout, since tool bars, menus and pages look commands up by name.
    buildActions();
    buildLayout();
    // Made after buildLayout, because updateAssistantWords reads the kind check boxes of the
    // assistant panel built last there.
    m_completion = std::make_unique<CompletionIndex>();
    m_assistant = new TinputHelper(this);
    m_assistant->setSource(m_completion.get());
    updateAssistantWords();
    connect(ckihelp, &QCheckBox::toggled, m_assistant, &TinputHelper::setActive);
    // A worksheet starts with one sheet, which also becomes the assistant's editor through the tab
    // change.
    newSheet();
    // newSheet already coloured its editor; this also sets the parser's and the grid's colours,
    // and the connection keeps every sheet in step with later scheme changes.
    applyScheme();
    connect(&main, &Tfmmain::colorSchemeChanged, this, &Tfmsql::applyScheme);
}

Tfmsql::~Tfmsql()
{
    // Read before the session is reset, because the caption is built from the session's user and
    // database labels.
    const QString caption = listCaption();
    // Without the window list the main window is being torn down: nothing of it may be used then.
    if (!m_windowList)
        m_context->forgetMainWindow();
    // The session half breaks a running statement, logs out and closes the session; the grid lets go
    // of its result first.
    m_grid->setDataset(nullptr);
    m_context.reset();
    // Unregistered under the caption read at the start, the name the window list knows it by.
    if (m_windowList)
        m_windowList->unregisterWindow(caption);
}

void Tfmsql::buildActions()
{
    // One QAction per table entry, named after the command; its trigger runs the command through
    // worksheetcommands::Run with this worksheet.
    for (const WorksheetCommand& command : worksheetcommands::All()) {
        auto* a = new QAction(QString::fromLatin1(command.caption), this);
        const QString name = QString::fromLatin1(command.name);
        a->setObjectName(name);
        // Shortcuts act only while focus is inside this worksheet, so several open worksheets can
        // share the same keys.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, [this, &command] { worksheetcommands::Run(*this, command); });
        addAction(a);
        m_actions.insert(name, a);
    }
    // Keys come from the main menus' table of worksheet keys, matched to actions by command name.
    for (const MainMenus::CommandKey& key : MainMenus::worksheetKeys())
        action(QString::fromLatin1(key.command))->setShortcut(QKeySequence(QString::fromLatin1(key.key)));
    // Cancel starts disabled, as nothing runs yet.
    action(QStringLiteral("accancel"))->setEnabled(false);

    m_editorMenu = new QMenu(this);
    m_editorMenu->setObjectName(QStringLiteral("pmeditor"));
    for (const char* name : MainMenus::worksheetEditorMenu()) {
        // An empty name in the menu list stands for a separator.
        if (*name)
            m_editorMenu->addAction(action(QString::fromLatin1(name)));
        else
            m_editorMenu->addSeparator();
    }
}

QAction* Tfmsql::action(const QString& name) const
{
    // Null for a name no command has.
    return m_actions.value(name);
}

void Tfmsql::runCommand(const QString& actionName)
{
    // Only an existing, enabled action fires, so a call from outside obeys the same state as the
    // buttons.
    if (QAction* a = action(actionName); a && a->isEnabled())
        a->trigger();
}

void Tfmsql::gotoBookmark(const QString& caption)
{
    // Bookmarks live in the grid tools; these three calls only pass through.
    m_gridTools->gotoBookmark(caption);
}

void Tfmsql::freeBookmark(const QString& caption)
{
    m_gridTools->freeBookmark(caption);
}

QStringList Tfmsql::bookmarkCaptions() const
{
    return m_gridTools->bookmarkCaptions();
}

void Tfmsql::insertAtCaret(const QString& text)
{
    editortarget::InsertAtCaret(currentEditor(), text);
}

void Tfmsql::setToolBarsVisible(bool visible)
{
    // All four tool bars hang on the cbar widget, so this shows or hides them together.
    cbar->setVisible(visible);
}

void Tfmsql::openScript(const QString& path)
{
    worksheetcommands::EditorCommandsOf(*this).openScript(path);
}

// ---------------------------------------------------------------------------------------------
// Layout

void Tfmsql::buildLayout()
{
    // Tool bars on top, the body in the middle taking the spare height, the status bar below.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolBars());

    auto* body = named(new QWidget(this), "pamain");
    auto* bodyLayout = new QHBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    // Sheets above the result area, sharing the height 3 to 2.
    Splitter1 = named(new QSplitter(Qt::Vertical, body), "Splitter1");
    tcmain = named(new QTabWidget(Splitter1), "tcmain");
    tcmain->setDocumentMode(true);
    // Each tab change points the input assistant and the caret panel at the new sheet's editor.
    connect(tcmain, &QTabWidget::currentChanged, this, &Tfmsql::switchToSheet);
    // A double click beside the tabs gives index -1, which renames the current sheet.
    connect(tcmain->tabBar(), &QTabBar::tabBarDoubleClicked, this,
            [this](int index) { renameSheet(index < 0 ? currentSheet() : index); });
    Splitter1->addWidget(tcmain);
    Splitter1->addWidget(buildResultArea());
    Splitter1->setStretchFactor(0, 3);
    Splitter1->setStretchFactor(1, 2);
    bodyLayout->addWidget(Splitter1, 1);

    // A narrow strip whose double click, caught in eventFilter, shows or hides the object search
    // panel; its arrow flips with the panel's state.
    Panel4 = named(new QLabel(QStringLiteral("<"), body), "Panel4");
    Panel4->setAlignment(Qt::AlignCenter);
    Panel4->setFixedWidth(10);
    Panel4->setFrameShape(QFrame::Panel);
    Panel4->installEventFilter(this);
    bodyLayout->addWidget(Panel4);
    // The object search panel starts hidden.
    paview = new ObjectSearchPanel(*m_context, body);
    paview->useActions([this](const QString& name) { return action(name); });
    // Statements the panel runs become the worksheet's last statement; Describe opens the objects
    // tool with the selection.
    paview->onStatement = [this](const QString& statement) { setLastStatement(statement); };
    paview->onDescribe = [this](const QString& selection) { openTool(QStringLiteral("fmobjects"), selection); };
    paview->hide();
    bodyLayout->addWidget(paview);
    layout->addWidget(body, 1);

    sb01 = named(new QStatusBar(this), "sb01");
    sb01->setSizeGripEnabled(false);
    // Panels 0 to 3 hold the caret position, record, message and SQL texts; status calls reach
    // them by these indexes.
    const QString initial[] = {QStringLiteral("0:0"), MessageText("fmsql.panelrecord", "Record"),
                               MessageText("fmsql.panelmsg", "Msg"), QStringLiteral("SQL:")};
    // A width of 0 leaves the panel free to stretch, and only the SQL panel has it.
    const int widths[] = {50, 150, 150, 0};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(initial[i], sb01);
        m_panels[i]->setObjectName(QStringLiteral("sb01panel%1").arg(i));
        m_panels[i]->setFrameShape(QFrame::Panel);
        m_panels[i]->setFrameShadow(QFrame::Sunken);
        if (widths[i] > 0)
            m_panels[i]->setFixedWidth(widths[i]);
        sb01->addWidget(m_panels[i], widths[i] > 0 ? 0 : 1);
    }
    layout->addWidget(sb01);

    // Not put in any layout: the panel floats over the worksheet and toggleInputAssistantPanel
    // places it.
    pihelp = buildInputAssistantPanel();
}

QWidget* Tfmsql::buildToolBars()
{
    cbar = named(new QWidget(this), "cbar");
    auto* rows = new QVBoxLayout(cbar);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Execution and misc share the first row; the two long bars get a row each.
    const int rowOf[4] = {0, 1, 2, 0};
    QHBoxLayout* rowLayouts[3];
    for (QHBoxLayout*& row : rowLayouts) {
        row = new QHBoxLayout;
        row->setSpacing(4);
        rows->addLayout(row);
    }
    QToolBar* bars[4];
    for (int i = 0; i < 4; ++i) {
        bars[i] = new QToolBar(cbar);
        bars[i]->setObjectName(QStringLiteral("ToolBar%1").arg(i + 1));
        bars[i]->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bars[i]->setIconSize(QSize(22, 22));
        // Each button's tool tip is given the key of its command, looked up by the action's name.
        ShowCommandToolTips(bars[i], [](const QAction* a) { return MainMenus::keyOfCommand(a->objectName()); });
        rowLayouts[rowOf[i]]->addWidget(bars[i]);
    }
    for (QHBoxLayout* row : rowLayouts)
        row->addStretch(1);
    ToolBar3 = bars[2];
    for (const WorksheetCommand& command : worksheetcommands::All()) {
        // A negative tool bar index means the command has no button; any other value indexes bars,
        // 0 to 3.
        if (command.toolBar < 0)
            continue;
        QAction* button = action(QString::fromLatin1(command.name));
        button->setIcon(CommandIcon(button->objectName()));
        bars[command.toolBar]->addAction(button);
    }
    // Undo carries the editor menu as its drop-down.
    if (auto* undo = qobject_cast<QToolButton*>(bars[1]->widgetForAction(action(QStringLiteral("acundo"))))) {
        // When acundo has no button on the second bar, widgetForAction gives null and the
        // drop-down is skipped.
        undo->setMenu(m_editorMenu);
        undo->setPopupMode(QToolButton::MenuButtonPopup);
    }
    return cbar;
}

QWidget* Tfmsql::buildResultArea()
{
    pc1 = named(new QTabWidget(this), "pc1");

    tsresult = named(new QWidget(pc1), "tsresult");
    auto* resultLayout = new QVBoxLayout(tsresult);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);
    auto* resultBar = named(new QToolBar(tsresult), "tbresult");
    auto* btmode = named(new QToolButton(resultBar), "btmode");
    btmode->setText(QStringLiteral("Update Mode"));
    btmode->setCheckable(true);
    // Passed to the run controller; it applies to results opened later, not to the one shown.
    connect(btmode, &QToolButton::toggled, this, [this](bool on) { m_run->setUpdateMode(on); });
    resultBar->addWidget(btmode);
    resultBar->addAction(action(QStringLiteral("accancel")));
    resultLayout->addWidget(resultBar);
    auto* grid = named(new ResultGrid(tsresult), "dgecho");
    dgecho = grid;
    m_grid = new db::GridModel(this);
    // The grid shows the session's main query for the worksheet's whole life.
    m_grid->setDataset(m_context->qumain());
    // Scrolling down fetches on the worker that owns the session, so a slow server never freezes the window.
    m_grid->setFetcher([this] {
        if (m_run)
            m_run->fetchMore();
    });
    dgecho->setModel(m_grid);
    dgecho->verticalHeader()->setDefaultSectionSize(dgecho->fontMetrics().height() + 4);
    resultBar->addWidget(new ResultNavigator(*m_run, *grid, *m_context->qumain(), resultBar));
    resultLayout->addWidget(dgecho, 1);
    // The last statement is read through a getter at each use, so the grid tools always see the
    // current one.
    m_gridTools = new ResultGridTools(*m_context, *grid, [this] { return m_lastStatement; }, this);
    m_gridTools->setActionLookup([this](const QString& name) { return action(name); });
    resultBar->addSeparator();
    for (const char* name : {"acsavegrid", "acprintgrid", "acsetbookmark", "acgobookmark", "acfreeabookmark"})
        resultBar->addAction(action(QString::fromLatin1(name)));
    // Any other command puts the bookmark pick list away; Go and Free toggle it themselves.
    for (QAction* a : std::as_const(m_actions)) {
        if (a->objectName() != QLatin1String("acgobookmark") && a->objectName() != QLatin1String("acfreeabookmark"))
            connect(a, &QAction::triggered, m_gridTools, &ResultGridTools::hideBookmarkList);
    }
    // Go and Free are enabled only while some bookmark is in use, and the main window's bookmark
    // menus are updated to match.
    connect(m_gridTools, &ResultGridTools::bookmarksChanged, this, [this] {
        const bool any = m_gridTools->bookmarks().anyUsed();
        action(QStringLiteral("acgobookmark"))->setEnabled(any);
        action(QStringLiteral("acfreeabookmark"))->setEnabled(any);
        m_main.menus()->updateBookmarkMenus();
    });
    // No bookmark exists at the start.
    action(QStringLiteral("acgobookmark"))->setEnabled(false);
    action(QStringLiteral("acfreeabookmark"))->setEnabled(false);
    pc1->addTab(tsresult, QStringLiteral("SQL Result"));

    m_planPage = new PlanPage(*m_context, pc1);
    m_planPage->onExport = [this] { openTool(QStringLiteral("fmexportplan")); };
    pc1->addTab(m_planPage, QStringLiteral("Explain Plan"));
    m_outputPage = new OutputPage(*m_context, pc1);
    m_outputPage->useActions([this](const QString& name) { return action(name); });
    pc1->addTab(m_outputPage, QStringLiteral("DBMS Output"));
    // Selecting the output page reads what is buffered; selecting the plan page runs nothing.
    connect(pc1, &QTabWidget::currentChanged, this, [this] {
        if (pc1->currentWidget() == m_outputPage)
            m_outputPage->getLines();
    });
    // What a statement printed is read once its run has ended and the session is free again.
    connect(&m_context->executor(), &SqlExecutor::runFinished, this, [this] {
        if (m_run->takeServerOutputRequest())
            m_outputPage->getLines();
    });
    return pc1;
}

QWidget* Tfmsql::buildInputAssistantPanel()
{
    // A child of the worksheet with its own background, shown over the other widgets rather than
    // placed in the layout.
    auto* panel = named(new QFrame(this), "pihelp");
    panel->setFrameShape(QFrame::Box);
    panel->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(panel);
    auto* head = new QHBoxLayout;
    ckihelp = named(new QCheckBox(QStringLiteral("Enable Input Assistant"), panel), "ckihelp");
    head->addWidget(ckihelp, 1);
    auto* closer = named(new QLabel(QStringLiteral("X "), panel), "Label2");
    closer->setCursor(Qt::PointingHandCursor);
    closer->installEventFilter(this);
    head->addWidget(closer);
    layout->addLayout(head);

    auto* group = named(new QGroupBox(QStringLiteral("Input Assistant"), panel), "gbihelp");
    auto* form = new QVBoxLayout(group);
    auto* counts = new QHBoxLayout;
    counts->addWidget(named(new QLabel(QStringLiteral("Matched-Char Num(2-10):"), group), "Label3"));
    // Default values; closeInputAssistantPanel checks them and hands them to the assistant.
    edinum = named(new QLineEdit(QStringLiteral("2"), group), "edinum");
    counts->addWidget(edinum);
    counts->addWidget(named(new QLabel(QStringLiteral("Max Line List(15-200):"), group), "Label4"));
    edlnum = named(new QLineEdit(QStringLiteral("30"), group), "edlnum");
    counts->addWidget(edlnum);
    form->addLayout(counts);
    auto* rgihelp = named(new QGroupBox(group), "rgihelp");
    auto* radios = new QHBoxLayout(rgihelp);
    auto* choice = new QButtonGroup(rgihelp);
    choice->setObjectName(QStringLiteral("rgihelpgroup"));
    const char* sources[] = {"SQL Key", "All", "Selected"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(sources[i]), rgihelp);
        radio->setObjectName(QStringLiteral("rgihelp%1").arg(i));
        // Button ids 0, 1 and 2 are the source number stored in the settings and passed to
        // FilterAssistantNames.
        choice->addButton(radio, i);
        radios->addWidget(radio);
    }
    choice->button(0)->setChecked(true);
    form->addWidget(rgihelp);
    auto* kinds = new QHBoxLayout;
    const char* kindNames[] = {"Tables", "Views", "Sources", "Synonyms"};
    QList<QCheckBox*> kindBoxes;
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(QString::fromLatin1(kindNames[i]), group);
        box->setObjectName(QStringLiteral("cki%1").arg(i + 1));
        // The kind boxes cki1 to cki4 are enabled only while source id 2 is chosen; their states
        // filter the names in updateAssistantWords.
        box->setEnabled(false);
        kinds->addWidget(box);
        kindBoxes.append(box);
    }
    form->addLayout(kinds);
    layout->addWidget(group);
    connect(choice, &QButtonGroup::idToggled, panel, [kindBoxes, choice] {
        for (QCheckBox* box : kindBoxes)
            box->setEnabled(choice->checkedId() == 2);
    });
    // Unchecking the assistant disables the whole option group.
    connect(ckihelp, &QCheckBox::toggled, group, &QWidget::setEnabled);
    panel->adjustSize();
    // Hidden until the assistant command shows it.
    panel->hide();
    return panel;
}

void Tfmsql::explainPlan()
{
    const TmyEditor* editor = currentEditor();
    if (!editor)
        return;
    // A selection wins; without one, the block of non-blank lines around the caret is explained.
    QString statement = editor->SelText();
    if (!editor->HasSelection()) {
        const TSkyDocument& doc = editor->Document();
        statement = statementselect::CurrentStatement(
            doc.LineCount(), [&doc](int line) { return doc.LineText(line); }, editor->CaretY());
    }
    // The plan page is brought forward only for a non-blank statement; explain is called either
    // way.
    if (!Ttools01::TrimText(statement).isEmpty())
        pc1->setCurrentWidget(m_planPage);
    m_planPage->explain(statement);
}

void Tfmsql::toggleObjectPanel()
{
    // Shown when hidden and hidden when shown; the strip's arrow reads ">" while the panel is
    // open.
    const bool show = paview->isHidden();
    paview->setVisible(show);
    Panel4->setText(show ? QStringLiteral(">") : QStringLiteral("<"));
}

void Tfmsql::toggleInputAssistantPanel()
{
    // A second call hides the panel, so one command both opens and closes it.
    if (pihelp->isVisible()) {
        pihelp->hide();
        return;
    }
    QWidget* misc = cbar->findChild<QToolBar*>(QStringLiteral("ToolBar4"));
    // Placed under the left end of ToolBar4, 10 pixels further left but never past the left edge:
    // a bar at x = 4 gives x = 0; without the bar it goes to the top-left corner.
    const QPoint at = misc ? misc->mapTo(this, QPoint(0, misc->height())) : QPoint(0, 0);
    pihelp->move(qMax(0, at.x() - 10), at.y());
    pihelp->raise();
    pihelp->show();
}

void Tfmsql::updateAssistantWords()
{
    // The parser's word list 7 comes first; the filtered object names are appended after it.
    QStringList entries = m_sper1.Words(7);
    QList<bool> kinds;
    for (int i = 1; i <= 4; ++i)
        kinds << pihelp->findChild<QCheckBox*>(QStringLiteral("cki%1").arg(i))->isChecked();
    // With no open session source 0 is passed, whatever the connection settings say.
    const int source = m_context->isOpen() ? m_context->connectionSettings().inputHelpSource : 0;
    entries += FilterAssistantNames(m_assistantNames, source, kinds);
    m_completion->setEntries(entries);
}

void Tfmsql::refreshAssistantNames()
{
    db::Session* session = m_context->session();
    if (!session)
        return;
    // Shared between the worker, which fills it, and the callback, which reads it on the window's
    // thread.
    auto names = std::make_shared<QStringList>();
    m_context->run(
        [session, names] {
            // The query is created and used only inside the work function, on the session the
            // worksheet handed over.
            db::Query query(session);
            *names = ObjectNamesForAssistant(query, 1, {}, QString(), std::numeric_limits<int>::max());
        },
        [self = QPointer<Tfmsql>(this), names](const QString& error) {
            // The worksheet may have closed while the names were read; then nothing is touched.
            if (!self)
                return;
            if (!error.isEmpty()) {
                // The assistant keeps the names it had; the keywords still complete.
                TSQLD01::AddErrorLog(kWindow, QStringLiteral("inputhelper:names"), error);
                return;
            }
            self->m_assistantNames = *names;
            // Marks the names as read, so later closings of the panel only filter them again.
            self->m_namesRead = true;
            self->updateAssistantWords();
        });
}

void Tfmsql::closeInputAssistantPanel()
{
    bool countOk = false;
    bool lengthOk = false;
    const int count = edinum->text().toInt(&countOk);
    const int length = edlnum->text().toInt(&lengthOk);
    // Neither value is applied unless both are integers; the message quotes the first bad one, so
    // "abc" in edinum gives 'abc' is not a valid integer value.
    if (!countOk || !lengthOk) {
        ShowError(QLatin1Char('\'') + (countOk ? edlnum->text() : edinum->text())
                  + QStringLiteral("' is not a valid integer value"));
        return;
    }
    // The fields show the values after CheckedPopupCount and CheckedListLength, so the user sees
    // what the assistant got.
    edinum->setText(QString::number(CheckedPopupCount(count)));
    edlnum->setText(QString::number(CheckedListLength(length)));
    m_assistant->setPopupNum(CheckedPopupCount(count));
    m_assistant->setListLimit(CheckedListLength(length));
    pihelp->hide();
    // With the assistant off, the source choice is neither applied nor saved.
    if (!ckihelp->isChecked())
        return;
    const auto* choice = pihelp->findChild<QButtonGroup*>(QStringLiteral("rgihelpgroup"));
    m_context->setInputHelpSource(choice->checkedId());
    // Names are read from the server only for a source other than 0 and only until they have been
    // read once; otherwise the names held are filtered again.
    if (choice->checkedId() != 0 && !m_namesRead)
        refreshAssistantNames();
    else
        updateAssistantWords();
    // Saved as ihelpallobjects under the connection's settings section, when the connection has
    // one.
    if (!m_context->connectionSection().isEmpty())
        Ttools01::WriteValue(m_main.settingsDocument(), m_context->connectionSection(), QStringLiteral("ihelpallobjects"),
                             QString::number(choice->checkedId()));
}

bool Tfmsql::eventFilter(QObject* watched, QEvent* event)
{
    // Panel4 and Label2 are the only widgets this filter is installed on; the events handled here
    // are consumed.
    if (watched == Panel4 && event->type() == QEvent::MouseButtonDblClick) {
        toggleObjectPanel();
        return true;
    }
    // The X label is matched by object name; a released click closes the panel and applies its
    // settings.
    if (watched->objectName() == QLatin1String("Label2") && event->type() == QEvent::MouseButtonRelease) {
        closeInputAssistantPanel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Tfmsql::showEvent(QShowEvent* event)
{
    // Runs on every show, before the base class handles the event.
    TranslateForm(this);
    QWidget::showEvent(event);
}

QString Tfmsql::statusText(int panel) const
{
    // Panel indexes 0 to 3 as built in buildLayout; no range is checked.
    return m_panels[panel]->text();
}

void Tfmsql::setStatusText(int panel, const QString& text)
{
    m_panels[panel]->setText(text);
}

void Tfmsql::updateCaretPanel()
{
    const TmyEditor* editor = currentEditor();
    if (!editor)
        return;
    QLabel* panel = m_panels[0];
    // Line, then column, as in "12 : 5".
    panel->setText(QString::number(editor->CaretY()) + QStringLiteral(" : ") + QString::number(editor->CaretX()));
    // The panel widens for a position its width cuts (a line past 999,999); it never narrows, so
    // it does not jump while the caret moves.
    const int needed = panel->sizeHint().width();
    if (needed > panel->width())
        panel->setFixedWidth(needed);
}

// ---------------------------------------------------------------------------------------------
// Set-up, session state, close

bool Tfmsql::setUp(int number, const db::ConnectParams& record, QString& error)
{
    m_number = number;
    // Stays false until the end, so a failed set-up leaves closeEvent without the commit question.
    m_setUpDone = false;
    if (QAction* show = m_main.menus()->action(QStringLiteral("acshowc")))
        show->setEnabled(true);
    {
        // The busy cursor is restored when this block ends, on failure as well.
        BusyCursor busy;
        if (!m_context->open(number, record, error))
            return false;
    }
    // True clears the current editor's text.
    refreshSessionState(true);
    ckihelp->setChecked(true);
    m_assistant->setActive(true);
    // Save Editor Sequential counts from 1 again for this connection.
    m_sequence = 1;
    registerInWindowList();
    m_setUpDone = true;
    return true;
}

void Tfmsql::setUpWithoutDatabase(int number)
{
    // m_setUpDone stays false here, so closing asks nothing about commit; tool bars, result area
    // and object panel are hidden since no database is open.
    m_number = number;
    if (QAction* show = m_main.menus()->action(QStringLiteral("acshowc"))) {
        show->setEnabled(true);
        show->setEnabled(false);
    }
    cbar->hide();
    pc1->hide();
    paview->hide();
    Panel4->hide();
    setWindowTitle(worksheetnames::NoDatabaseCaption(number));
    registerInWindowList();
}

void Tfmsql::registerInWindowList()
{
    WindowList* list = m_main.windowList();
    // The window is registered under listCaption, then the menus are updated and the window
    // activated under the same caption.
    list->registerWindow(listCaption());
    m_main.menus()->updateMenus();
    list->activateWindow(listCaption());
}

QString Tfmsql::listCaption() const
{
    // Number 0 means no database, and the list uses the window title; otherwise the caption is the
    // user label, ">>" and the database label.
    if (m_number == 0)
        return windowTitle();
    return m_context->userLabel() + QStringLiteral(">>") + m_context->databaseLabel();
}

void Tfmsql::refreshSessionState(bool clear)
{
    // The result page comes to the front.
    pc1->setCurrentIndex(0);
    if (clear && currentEditor())
        currentEditor()->SetText(QString());
    m_context->refreshUser();
    // Bookmarks belong to the result before and are dropped.
    m_gridTools->releaseBookmarks();
    setWindowTitle(QStringLiteral("LoginID:") + listCaption());
    // The window list learns the new caption, which changes with the user.
    m_main.windowList()->renameWindow(listCaption());
    m_outputPage->resetForSession();
    // The names of the user before are no candidates any more.
    m_assistantNames.clear();
    m_namesRead = false;
    updateAssistantWords();
    // The names are read after the current event, and only when the worksheet still exists and its
    // session is not busy.
    if (m_context->connectionSettings().inputHelpSource != 0)
        QTimer::singleShot(0, this, [self = QPointer<Tfmsql>(this)] {
            if (self && !self->m_context->isBusy())
                self->refreshAssistantNames();
        });
    // Highlighted keywords come from the SQLkeywords value of the Var section; every sheet then
    // reparses with them.
    SetHighlightedKeywords(m_sper1, Ttools01::ReadValue(m_main.settingsDocument(), QStringLiteral("Var"),
                                                        QStringLiteral("SQLkeywords")));
    for (int i = 0; i < sheetCount(); ++i)
        editorAt(i)->ParserChanged();
    // The search command is visible only when a fast search setting exists.
    action(QStringLiteral("acsearch"))->setVisible(!m_main.settings().fastSearch.isEmpty());
}

void Tfmsql::closeEvent(QCloseEvent* event)
{
    // Asked once for the whole worksheet, before anything of the session is touched.
    if (const QStringList unsaved = unsavedSheets(); !unsaved.isEmpty()
        && AskYesNo(MessageText("fmsql.closeunsaved",
                                "These sheets hold text that was never saved: <1>. Close anyway and discard it?",
                                {unsaved.join(QStringLiteral(", "))}))
            != DialogService::Answer::Yes) {
        event->ignore();
        return;
    }
    // A running statement is dealt with next; a refusal keeps the window open.
    if (!m_run->prepareClose()) {
        event->ignore();
        return;
    }
    // Liveness is asked only after a completed set-up, under a busy cursor since it waits on the
    // server.
    bool live = false;
    if (m_setUpDone) {
        BusyCursor busy;
        live = m_context->isAlive();
    }
    if (live) {
        const QString question = MessageText("fmsql.close1", "Are you Sure Commit the Session before Disconnect")
            + QStringLiteral("[DB Name=") + m_context->databaseLabel() + QStringLiteral("]?");
        // The second argument adds Cancel; Cancel keeps the window open, and Yes is passed to
        // close as true, No as false.
        const DialogService::Answer answer = AskYesNo(question, true);
        if (answer == DialogService::Answer::Cancel) {
            event->ignore();
            return;
        }
        QString error;
        // A failed close shows the error and keeps the worksheet open, with its session.
        if (!m_context->close(answer == DialogService::Answer::Yes, error)) {
            ShowError(QStringLiteral("Error found,action failed!(") + error + QLatin1Char(')'));
            event->ignore();
            return;
        }
    }
    // Reached also when the session was not alive or never set up.
    m_context->release();
    // The recovery copies are dropped only once the close goes through.
    if (m_recovery)
        m_recovery->forgetAll();
    event->accept();
}

QStringList Tfmsql::unsavedSheets() const
{
    QStringList captions;
    for (int i = 0; i < sheetCount(); ++i) {
        const TmyEditor* editor = editorAt(i);
        // Only modified sheets with non-blank text count; their captions are trimmed for the
        // question.
        if (editor->Modified() && !Ttools01::TrimText(editor->Text()).isEmpty())
            captions.append(Ttools01::TrimText(sheetCaption(i)));
    }
    return captions;
}

void Tfmsql::closeWindow()
{
    // Closing only this widget would hide it inside a frame that stays: a blank window still listed,
    // still asked about at exit.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        frame->close();
    else
        close();
}

void Tfmsql::testConnection()
{
    // Does nothing without an open session.
    if (!m_context->isOpen())
        return;
    bool alive = false;
    {
        BusyCursor busy;
        alive = m_context->isAlive();
    }
    const QString ok = MessageText("fmsql.testconn", "Test connection is OK!");
    // A live session gets the OK message only.
    if (alive) {
        DialogService::instance().inform(ok);
        return;
    }
    if (AskYesNo(MessageText("fmsql.connectionlost",
                         "The server no longer answers this session; it has been dropped and its uncommitted work "
                         "is lost. Connect again?"))
        != DialogService::Answer::Yes)
        return;
    QString error;
    bool reopened = false;
    {
        BusyCursor busy;
        // Reconnects only after a Yes; a failure shows the error, success the OK message.
        reopened = m_context->reopen(error);
    }
    if (!reopened) {
        ShowError(error);
        return;
    }
    DialogService::instance().inform(ok);
}

// ---------------------------------------------------------------------------------------------
// The editor target and the services

QString Tfmsql::editorText() const
{
    return editortarget::Text(currentEditor());
}

void Tfmsql::replaceEditorText(const QString& text, int caretLine)
{
    editortarget::Replace(currentEditor(), text, caretLine);
}

bool Tfmsql::compileObject(const QString& owner, const QString& type, const QString& name)
{
    // Compile statements are reported as the worksheet's last statement.
    return CompileObjectFor(*m_context, owner, type, name,
                            [this](const QString& statement) { setLastStatement(statement); });
}

void Tfmsql::applySchemeTo(TmyEditor* editor)
{
    editor->ApplyScheme(m_main.colorScheme());
}

// Every sheet at once, not only the current one: a scheme chosen in one worksheet shows in all of them.
void Tfmsql::applyScheme()
{
    const ColorScheme& scheme = m_main.colorScheme();
    ApplyEditorColorScheme(m_sper1, scheme.editor);
    for (int i = 0; i < sheetCount(); ++i)
        applySchemeTo(editorAt(i));
    // dgecho is the ResultGrid made in buildResultArea, so the cast holds.
    auto* grid = static_cast<ResultGrid*>(dgecho);
    grid->setColors(scheme.grid);
    const QFont font(scheme.gridFontName, scheme.gridFontSize);
    // The grid font is set only when it differs from the one in use.
    if (grid->font() != font)
        grid->setGridFont(font);
}

void Tfmsql::showResultPage()
{
    // The output page stays in front if chosen; any other page gives way to the result grid.
    if (pc1->currentWidget() != m_outputPage)
        pc1->setCurrentWidget(tsresult);
}

void Tfmsql::saveGrid()
{
    // Export opens only for an open result and a free session; otherwise nothing happens.
    if (m_context->qumain()->isActive() && !m_context->isBusy())
        openTool(QStringLiteral("fmexport"));
}

bool Tfmsql::hasTool(const QString& name) const
{
    return m_main.tools().contains(name);
}

std::unique_ptr<QDialog> Tfmsql::openTool(const QString& name, const QString& argument)
{
    // Created by the main window's tool registry for this worksheet's session and the given
    // argument.
    std::unique_ptr<QDialog> tool = m_main.tools().create(name, *m_context, argument, this);
    if (!tool) {
        worksheetcommands::ShowNotAvailable(name);
        return nullptr;
    }
    // Runs modal; the closed dialog is returned so the caller can read what it holds.
    tool->exec();
    return tool;
}

// ---------------------------------------------------------------------------------------------
// Sheets

int Tfmsql::sheetCount() const
{
    return tcmain->count();
}

int Tfmsql::currentSheet() const
{
    return tcmain->currentIndex();
}

TmyEditor* Tfmsql::editorAt(int index) const
{
    // Null for an index out of range, so currentEditor is null with no tab.
    return qobject_cast<TmyEditor*>(tcmain->widget(index));
}

TmyEditor* Tfmsql::currentEditor() const
{
    return editorAt(tcmain->currentIndex());
}

QString Tfmsql::sheetCaption(int index) const
{
    return tcmain->tabText(index);
}

bool Tfmsql::newSheet()
{
    // At MaxSheets sheets no new one is made and false is returned.
    if (tcmain->count() >= MaxSheets) {
        // The table's English text lacks the blank before the number; Chinese takes none.
        QString text = Ttools01::TrimText(MessageText("fmsql.newtabexceed", "The number of sheet can not exceed"));
        if (CurrentLanguageNumber() == LanguageEnglish)
            text += QLatin1Char(' ');
        DialogService::instance().inform(text + QString::number(MaxSheets) + QLatin1Char('!'));
        return false;
    }
    auto* editor = new TmyEditor(tcmain);
    editor->SetHideSelection(false);
    applySchemeTo(editor);
    // The gutter is six characters wide.
    editor->SetGutterWidth(6 * editor->CharWidth());
    // Every sheet shares the one parser m_sper1, so keyword changes reach every editor.
    editor->SetParser(&m_sper1);
    EditorZoom::install(editor);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click opens the shared editor menu at the click point.
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint& at) { m_editorMenu->popup(editor->mapToGlobal(at)); });
    // The caret panel follows both caret moves and text changes.
    connect(editor, &TmyEditor::OnUpdateCaret, this, &Tfmsql::updateCaretPanel);
    connect(editor, &TmyEditor::OnChange, this, &Tfmsql::updateCaretPanel);
    // With recovery, the new editor's text is watched.
    if (m_recovery)
        m_recovery->watch(editor);
    const int index = tcmain->addTab(editor, worksheetnames::NewSheetCaption());
    tcmain->setCurrentIndex(index);
    // Also the first sheet: a newly opened worksheet takes typing at once.
    editor->setFocus();
    return true;
}

void Tfmsql::switchToSheet(int index)
{
    // Index -1, with no tab, is ignored.
    if (TmyEditor* editor = editorAt(index)) {
        m_assistant->setEditor(editor);
        editor->raise();
        updateCaretPanel();
    }
}

void Tfmsql::closeCurrentSheet()
{
    // The last sheet is never closed.
    if (tcmain->count() <= 1)
        return;
    TmyEditor* editor = currentEditor();
    // The question comes only for non-blank text.
    if (!Ttools01::TrimText(editor->Text()).isEmpty()
        && AskYesNo(MessageText("fmsql.closetabconfirm", "Are you sure to close this sheet with some words in editor?"))
            != DialogService::Answer::Yes)
        return;
    const int index = tcmain->currentIndex();
    // Recovery forgets the editor before it is deleted.
    if (m_recovery)
        m_recovery->forget(editor);
    // removeTab does not delete the page widget, hence the delete that follows.
    tcmain->removeTab(index);
    delete editor;
    // The sheet at the same index, or the new last one when the last was closed, becomes current;
    // switchToSheet then points the assistant and caret panel at it.
    tcmain->setCurrentIndex(qMin(index, tcmain->count() - 1));
    switchToSheet(tcmain->currentIndex());
}

void Tfmsql::renameSheet(int index)
{
    if (index < 0 || index >= tcmain->count())
        return;
    QString answer = tcmain->tabText(index);
    if (!DialogService::instance().inputBox(MessageText("fmsql.changecaption", "Change Caption"),
                                            MessageText("fmsql.newcaption", "New Caption:"), answer))
        return;
    // An empty caption leaves the tab as it was, as does a cancelled box.
    const QString caption = worksheetnames::RenamedCaption(answer);
    if (!caption.isEmpty())
        tcmain->setTabText(index, caption);
}

void Tfmsql::saveEditorSequential()
{
    // Asked only while the stored maximum is 0: a 0 or negative answer, such as -3 which becomes
    // 0, saves nothing, and the question comes again next time.
    if (g_saveQueueMaximum == 0) {
        QString answer = QStringLiteral("0");
        if (!DialogService::instance().inputBox(MessageText("fmsql.saveeditor", "Save SQL Editor"),
                                                MessageText("fmsql.saveseq", "Please input the max queue number:"),
                                                answer))
            return;
        bool ok = false;
        const int maximum = Ttools01::TrimText(answer).toInt(&ok);
        if (!ok) {
            ShowError(QLatin1Char('\'') + answer + QStringLiteral("' is not a valid integer value"));
            return;
        }
        g_saveQueueMaximum = qMax(0, maximum);
        if (g_saveQueueMaximum == 0)
            return;
    }
    // The sequence advances within the maximum; the file name is built from the program folder,
    // the database label and this number.
    m_sequence = worksheetnames::NextSequence(m_sequence, g_saveQueueMaximum);
    QStringList captions;
    QStringList texts;
    for (int i = 0; i < sheetCount(); ++i) {
        captions.append(sheetCaption(i));
        texts.append(editorAt(i)->Text());
    }
    const QString path =
        worksheetnames::SequentialFileName(m_main.settings().programFolder, m_context->databaseLabel(), m_sequence);
    QString error;
    // Every sheet goes into one file, captions with texts, written in private mode.
    if (!platform::writeLines(path, worksheetnames::SequentialText(captions, texts), platform::FileMode::Private,
                              &error)) {
        ShowError(error);
        return;
    }
    // Every sheet is in the file now: closing no longer has unsaved text to ask about.
    for (int i = 0; i < sheetCount(); ++i)
        editorAt(i)->SetModified(false);
}

void Tfmsql::openRecoveredTexts(const QStringList& files)
{
    // An empty current sheet takes the first group, so there is room for one more group.
    const bool reuse = currentEditor() && currentEditor()->Text().isEmpty();
    // The groups are limited to the sheets still free, plus the reused one.
    const QList<QStringList> groups
        = RecoveredTextLoader::group(files, MaxSheets - sheetCount() + (reuse ? 1 : 0));
    QList<QPointer<TmyEditor>> editors;
    for (int i = 0; i < groups.size(); ++i) {
        // Stops when newSheet refuses; groups after that get no editor.
        if ((i > 0 || !reuse) && !newSheet())
            break;
        // Sheets stay read-only while their text loads.
        currentEditor()->SetReadOnly(true);
        editors.append(currentEditor());
    }
    auto* loader = new RecoveredTextLoader(groups, this);
    loader->start([this, editors, groups](int group, RecoveredTextLoader::Text text) {
        for (const QString& note : std::as_const(text.notes))
            TSQLD01::AddErrorLog(kWindow, QStringLiteral("recovery"), note);
        // A sheet closed meanwhile leaves a null pointer and its text is dropped; its notes are
        // still logged.
        TmyEditor* editor = editors.value(group);
        if (!editor)
            return;
        if (!text.error.isEmpty()) {
            // A failed group makes its sheet editable again, left empty.
            editor->SetReadOnly(false);
            TSQLD01::AddErrorLog(kWindow, QStringLiteral("recovery"), text.error);
            return;
        }
        editor->LoadPrepared(std::move(text.lines));
        // A restored text was never saved by the user: closing asks about it as about typed text.
        editor->SetModified(true);
        // Recovery takes over the loaded editor with its group's files.
        if (m_recovery)
            m_recovery->adopt(editor, groups.at(group), text.asRead);
    });
}

void Tfmsql::flushRecovery()
{
    // Waits until the recovery copies are written.
    if (m_recovery)
        m_recovery->flushAndWait();
}
