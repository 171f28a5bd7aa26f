/*
 * SqlRunController connects a worksheet window to the statement executor it reaches through the
 * worksheet's context. The Execute commands pick text from the current editor (the selection, the
 * statement at the caret, or the caret's line) and pass it to that executor, while Cancel, Fetch
 * and closing the worksheet talk to it directly. Commit and Rollback go through the context
 * instead. The remaining methods pass calls on to the worksheet's status bar, result grid, editor,
 * tools, logs and dialogs.
 */
#include "worksheet/sqlruncontroller.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "db/gridmodel.h"
#include "db/query.h"
#include "editor/tmyeditor.h"
#include "worksheet/resultgridtools.h"
#include "worksheet/statementselect.h"
#include "worksheet/tfmsql.h"
#include "worksheet/worksheetcommands.h"

#include <QAction>
#include <QDialog>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>

SqlRunController::SqlRunController(Tfmsql& worksheet)
    : QObject(&worksheet)
    , m_worksheet(worksheet)
{
}

SqlRunController::~SqlRunController() = default;

// Returns the selection when there is one, otherwise the whole editor text, and an empty string
// when no editor is open.
QString SqlRunController::editorSelectionOrText() const
{
    TmyEditor* editor = m_worksheet.currentEditor();
    if (!editor)
        return {};
    return editor->HasSelection() ? editor->SelText() : editor->Text();
}

SqlExecutor& SqlRunController::executor()
{
    return m_worksheet.context().executor();
}

bool SqlRunController::isRunning() const
{
    return m_worksheet.context().executor().isBusy();
}

void SqlRunController::executeSelected()
{
    executor().runStatement(editorSelectionOrText(), true);
}

void SqlRunController::executeStatement()
{
    TmyEditor* editor = m_worksheet.currentEditor();
    if (!editor)
        return;
    const TSkyDocument& doc = editor->Document();
    // The statement is taken around the caret's line. An empty result stops here, so the last
    // statement is not replaced and the executor is not called.
    const QString text = statementselect::CurrentStatement(
        doc.LineCount(), [&doc](int line) { return doc.LineText(line); }, editor->CaretY());
    if (text.isEmpty())
        return;
    m_worksheet.setLastStatement(text);
    executor().runStatement(text, true);
}

void SqlRunController::executeLine()
{
    if (TmyEditor* editor = m_worksheet.currentEditor())
        executor().runStatement(editor->Document().LineText(editor->CaretY()), true);
}

void SqlRunController::executeBatch()
{
    executor().runBatch(editorSelectionOrText());
}

// Both Commit and Rollback use the context's endTransaction: true applies the transaction and
// false drops it. On failure, the message goes into `failure`.
bool SqlRunController::commit(QString* failure)
{
    return m_worksheet.context().endTransaction(true, failure);
}

bool SqlRunController::rollback(QString* failure)
{
    return m_worksheet.context().endTransaction(false, failure);
}

void SqlRunController::setUpdateMode(bool on)
{
    m_updateMode = on;
}

void SqlRunController::cancel()
{
    executor().cancel();
}

// An idle executor lets the worksheet close at once. Any answer other than Yes keeps the worksheet
// open. On Yes, cancel breaks the statement and wait blocks until the work has ended, so closing
// goes on only once the worker is done.
bool SqlRunController::prepareClose()
{
    if (!executor().isBusy())
        return true;
    if (AskYesNo(MessageText("fmsql.closerunning", "A statement is still running. Cancel it and close the worksheet?"))
        != DialogService::Answer::Yes)
        return false;
    executor().cancel();
    executor().wait();
    return true;
}

void SqlRunController::fetchMore()
{
    executor().fetchMore();
}

void SqlRunController::fetchLast()
{
    executor().fetchLast();
}

db::Session* SqlRunController::session()
{
    return m_worksheet.context().session();
}

db::Query* SqlRunController::resultQuery()
{
    return m_worksheet.context().qumain();
}

int SqlRunController::fetchRows() const
{
    return m_worksheet.context().fetchRows();
}

void SqlRunController::setStatusText(int panel, const QString& text)
{
    m_worksheet.setStatusText(panel, text);
}

void SqlRunController::showResultPage()
{
    m_worksheet.showResultPage();
}

// The column widths are kept before the model lets go of the dataset. This lets attachResult put
// them back after it sets qumain again.
void SqlRunController::detachResult()
{
    m_worksheet.gridTools().keepWidths();
    m_worksheet.resultModel()->setDataset(nullptr);
}

void SqlRunController::attachResult()
{
    m_worksheet.resultModel()->setDataset(m_worksheet.context().qumain());
    m_worksheet.gridTools().restoreWidths();
}

// A statement ran: its result's bookmarks are gone, and a new result gets its first widths capped.
void SqlRunController::releaseBookmarks()
{
    m_worksheet.gridTools().resultOpened();
}

// While running, every command marked needsSession is disabled, Cancel is the one action enabled,
// and the grid shows a busy cursor. Passing false reverses all three.
void SqlRunController::setRunning(bool running)
{
    for (const WorksheetCommand& command : worksheetcommands::All()) {
        if (command.needsSession)
            m_worksheet.action(QString::fromLatin1(command.name))->setEnabled(!running);
    }
    if (QAction* a = m_worksheet.action(QStringLiteral("accancel")))
        a->setEnabled(running);
    if (QTableView* view = m_worksheet.resultView()) {
        if (running)
            view->viewport()->setCursor(Qt::BusyCursor);
        else
            view->viewport()->unsetCursor();
    }
}

// A total of zero or less hides the bar, if one exists. The bar is created on first use and added
// to the status bar; with done 3 and total 10 it reads "3 / 10".
void SqlRunController::setProgress(int done, int total)
{
    if (total <= 0) {
        if (m_progress)
            m_progress->hide();
        return;
    }
    if (!m_progress) {
        m_progress = new QProgressBar(m_worksheet.statusBar());
        m_progress->setObjectName(QStringLiteral("pbbatch"));
        m_progress->setMaximumWidth(200);
        m_progress->setFormat(QStringLiteral("%v / %m"));
        m_worksheet.statusBar()->addPermanentWidget(m_progress);
    }
    m_progress->setRange(0, total);
    m_progress->setValue(done);
    m_progress->show();
}

void SqlRunController::setLastStatement(const QString& text)
{
    m_worksheet.setLastStatement(text);
}

void SqlRunController::appendToEditor(const QString& text)
{
    TmyEditor* editor = m_worksheet.currentEditor();
    if (!editor)
        return;
    const TSkyDocument& doc = editor->Document();
    const int last = std::max(doc.LineCount(), 1);
    editor->SetCaretXY({doc.LineEndCol(last), last});
    editor->InsertText(QStringLiteral("\r\n\r\n\r\n") + text);
}

void SqlRunController::openTool(const QString& tool, const QString& argument)
{
    m_worksheet.openTool(tool, argument);
}

void SqlRunController::addActivityLog(const QString& kind, const QString& statement, int status, const QString& info)
{
    m_worksheet.context().AddActivityLog(kind, statement, status, info);
}

void SqlRunController::addExecutedSql(const QString& text)
{
    m_worksheet.context().AddExecutedSQL(text);
}

void SqlRunController::showError(const QString& message, const QString& title)
{
    ShowError(message, title);
}

void SqlRunController::inform(const QString& message)
{
    DialogService::instance().inform(message);
}

DialogService::Answer SqlRunController::ask(const QString& message, bool withCancel)
{
    return AskYesNo(message, withCancel);
}

// A set m_batchSource answers instead of the dialog. Otherwise the parameters are read from the
// fmuserexec dialog's properties even when its "go" property is false. When no dialog opens, the
// method returns false and leaves the parameters as they were.
bool SqlRunController::askBatchParameters(BatchParameters& parameters)
{
    if (m_batchSource)
        return m_batchSource(parameters);
    const std::unique_ptr<QDialog> dialog = m_worksheet.openTool(QStringLiteral("fmuserexec"));
    if (!dialog)
        return false;
    parameters = {dialog->property("tag").toString(), dialog->property("separator").toString(),
                  dialog->property("errorCount").toString()};
    return dialog->property("go").toBool();
}
