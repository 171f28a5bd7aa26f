/*
 * Shows and edits a library of SQL snippets held in a CommonSqlLibrary, which is loaded from the
 * path in edfname. buildTree rebuilds a three-level tree (title, function, code) from the library
 * and applies the text in edfilter. Selecting a node sets m_title, m_function and m_newEntry. A
 * code node also fills the edit boxes. commitEntry and deleteEntry read that shared state to
 * decide whether to add, update or remove. They then call reset, which clears the state and
 * rebuilds the tree. Each way of closing goes through done, which saves a modified library first.
 */
#include "tools/tfmcomsql.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/translateform.h"
#include "app/worksheetcontext.h"
#include "editor/colorscheme.h"
#include "editor/sqlprofile.h"
#include "editor/tmyeditor.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Per-item data roles: KindRole holds a NodeKind on every item, TitleRole is set on title and code
// items, and FunctionRole and CodeRole are set on code items only.
constexpr int KindRole = Qt::UserRole;
constexpr int TitleRole = Qt::UserRole + 1;
constexpr int FunctionRole = Qt::UserRole + 2;
constexpr int CodeRole = Qt::UserRole + 3;
// Tool tips show at most this many characters of a code entry.
constexpr qsizetype TipLimit = 2000;

platform::LegacyCodePage languageCodePage()
{
    // Big5 when the current language is Chinese Big5, GBK for every other language; both loading
    // and importing use it.
    return CurrentLanguageNumber() == LanguageChineseBig5 ? platform::LegacyCodePage::Big5 : platform::LegacyCodePage::Gbk;
}

QString first5(const QString& text)
{
    // Confirmation questions show only the first five characters of each name.
    return text.left(5);
}

// A code node shows the code's first line; the whole code is in the tool tip and the code box.
QString codeCaption(const QString& code)
{
    // The caption ends at the first CR or LF, e.g. "SELECT 1\r\nFROM t" becomes "SELECT 1 …"; a
    // code with no line break is shown whole.
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (code[i] == u'\r' || code[i] == u'\n')
            return code.left(i) + QStringLiteral(" …");
    }
    return code;
}

bool matches(const QString& text, const QString& filter)
{
    // Case-insensitive substring test, e.g. "user" matches "GetUser".
    return text.contains(filter, Qt::CaseInsensitive);
}

} // namespace

Tfmcomsql::Tfmcomsql(WorksheetContext& context, const QString& libraryPath, const ColorScheme* scheme, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("fmcomsql"));
    setWindowTitle(QStringLiteral("Common SQL"));
    // The form must exist before the path is put in edfname; loadLibrary runs last, reads that
    // path, and can show an error while the dialog is still being built.
    buildForm(scheme);
    edfname->setText(libraryPath);
    TranslateForm(this);
    resize(900, 560);
    loadLibrary();
}

QAction* Tfmcomsql::addTool(const char* name, const QString& caption, void (Tfmcomsql::*slot)())
{
    auto* action = new QAction(caption, this);
    action->setObjectName(QLatin1String(name));
    // Each action calls its member slot on this dialog; the object name is the only way to find
    // the action later.
    connect(action, &QAction::triggered, this, slot);
    return action;
}

void Tfmcomsql::buildForm(const ColorScheme* scheme)
{
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(addTool("ToolButton19", QStringLiteral("Clearall"), &Tfmcomsql::clearAll));
    bar->addAction(addTool("ToolButton21", QStringLiteral("Delete"), &Tfmcomsql::deleteEntry));
    bar->addAction(addTool("ToolButton34", QStringLiteral("Commit"), &Tfmcomsql::commitEntry));
    bar->addAction(addTool("ToolButton1", QStringLiteral("ToEditor"), &Tfmcomsql::editSql));
    bar->addSeparator();
    bar->addAction(addTool("tbimport", QStringLiteral("Import..."), &Tfmcomsql::importFile));
    bar->addAction(addTool("tbsaveas", QStringLiteral("Save As..."), &Tfmcomsql::saveAs));
    bar->addSeparator();
    // reject ends in the overridden done, so Close also saves a modified library.
    QAction* close = addTool("ToolButton2", QStringLiteral("Close"), &Tfmcomsql::reject);
    bar->addAction(close);
    layout->addWidget(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* left = new QWidget(split);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("Filter:"), left);
    filterLabel->setObjectName(QStringLiteral("lafilter"));
    edfilter = new QLineEdit(left);
    edfilter->setObjectName(QStringLiteral("edfilter"));
    edfilter->setClearButtonEnabled(true);
    filterLabel->setBuddy(edfilter);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(edfilter);
    leftLayout->addLayout(filterRow);
    tvsql9 = new QTreeWidget(left);
    tvsql9->setObjectName(QStringLiteral("tvsql9"));
    tvsql9->setHeaderHidden(true);
    tvsql9->setUniformRowHeights(true);
    leftLayout->addWidget(tvsql9);
    split->addWidget(left);

    auto* right = new QWidget(split);
    auto* form = new QFormLayout(right);
    form->setContentsMargins(0, 0, 0, 0);
    auto addBox = [&](const char* labelName, const QString& caption, QWidget* box) {
        auto* label = new QLabel(caption, right);
        label->setObjectName(QLatin1String(labelName));
        label->setBuddy(box);
        form->addRow(label, box);
    };
    edtitle9 = new QLineEdit(right);
    edtitle9->setObjectName(QStringLiteral("edtitle9"));
    addBox("Label51", QStringLiteral("Title:"), edtitle9);
    edfun9 = new QLineEdit(right);
    edfun9->setObjectName(QStringLiteral("edfun9"));
    addBox("Label50", QStringLiteral("Function:"), edfun9);
    edsql9 = new TmyEditor(right);
    edsql9->setObjectName(QStringLiteral("edsql9"));
    // The parser gets the SQL profile and colours before it is attached to the code box.
    ApplySqlProfile(m_parser);
    if (scheme) {
        // With a scheme, the whole scheme is applied to the code box; without one, a default
        // EditorColorScheme colours the parser and only its background is set on the box.
        ApplyEditorColorScheme(m_parser, scheme->editor);
        edsql9->ApplyScheme(*scheme);
    } else {
        const EditorColorScheme builtIn;
        ApplyEditorColorScheme(m_parser, builtIn);
        edsql9->SetColor(builtIn.background);
    }
    edsql9->SetCurrHighlight(false);
    edsql9->SetHideSelection(false);
    edsql9->SetParser(&m_parser);
    addBox("Label1", QStringLiteral("SQL Code:"), edsql9);
    auto* fileRow = new QWidget(right);
    auto* fileLayout = new QHBoxLayout(fileRow);
    fileLayout->setContentsMargins(0, 0, 0, 0);
    edfname = new QLineEdit(fileRow);
    edfname->setObjectName(QStringLiteral("edfname"));
    // The file box cannot be edited directly; only the constructor, chooseFile and saveAs set its
    // text.
    edfname->setReadOnly(true);
    btfile = new QToolButton(fileRow);
    btfile->setObjectName(QStringLiteral("btfile"));
    btfile->setText(QStringLiteral("..."));
    fileLayout->addWidget(edfname);
    fileLayout->addWidget(btfile);
    addBox("Label2", QStringLiteral("FileName:"), fileRow);
    split->addWidget(right);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    layout->addWidget(split, 1);

    connect(btfile, &QToolButton::clicked, this, &Tfmcomsql::chooseFile);
    // Every change in the filter text rebuilds the whole tree.
    connect(edfilter, &QLineEdit::textChanged, this, [this] { buildTree(); });
    // Selection changes drive all of the remembered state through select.
    connect(tvsql9, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { select(item); });
}

bool Tfmcomsql::loadLibrary()
{
    const QString path = edfname->text();
    // reset runs whether or not the load succeeded, so the edit boxes and tree always match the
    // library after this call.
    const bool ok = m_library.load(path, languageCodePage());
    if (!ok) {
        ShowError(MessageText("fmcomsql.loadfailed", "Load File Failed!(Filename:<1>,ErrInf:<2>)",
                              {path, m_library.lastError()}),
                  QStringLiteral("Error"));
    }
    reset();
    return ok;
}

void Tfmcomsql::reset()
{
    // After a reset the next commit adds a new entry. The title box becomes editable again, and
    // the default palette removes the grey that select applied.
    m_newEntry = true;
    m_title.clear();
    m_function.clear();
    edtitle9->clear();
    edfun9->clear();
    edsql9->SetText(QString());
    edtitle9->setReadOnly(false);
    edtitle9->setPalette(QPalette());
    buildTree();
}

// One pass over the library, filtered: a title that matches shows all of it, otherwise the functions
// whose name or code matches.
void Tfmcomsql::buildTree()
{
    const QString filter = edfilter->text().trimmed();
    QList<QTreeWidgetItem*> titles;
    for (const CommonSqlLibrary::Title& title : m_library.titles()) {
        // An empty filter or a matching title name keeps every function of that title.
        const bool wholeTitle = filter.isEmpty() || matches(title.name, filter);
        QTreeWidgetItem* titleItem = nullptr;
        for (const CommonSqlLibrary::Function& function : title.functions) {
            // Otherwise a function is kept only when its name or its code contains the filter.
            if (!wholeTitle && !matches(function.name, filter) && !matches(function.code, filter))
                continue;
            // The title item is created on the first function that is kept, so a title with no
            // matching functions does not appear.
            if (!titleItem) {
                titleItem = new QTreeWidgetItem(QStringList{title.name});
                titleItem->setData(0, KindRole, TitleNode);
                titleItem->setData(0, TitleRole, title.name);
            }
            auto* functionItem = new QTreeWidgetItem(titleItem, QStringList{function.name});
            functionItem->setData(0, KindRole, FunctionNode);
            // Each function has exactly one code child; that child carries all the data that
            // select reads.
            auto* codeItem = new QTreeWidgetItem(functionItem, QStringList{codeCaption(function.code)});
            codeItem->setData(0, KindRole, CodeNode);
            codeItem->setData(0, TitleRole, title.name);
            codeItem->setData(0, FunctionRole, function.name);
            codeItem->setData(0, CodeRole, function.code);
            codeItem->setToolTip(0, function.code.left(TipLimit));
        }
        // A title without functions stays in the tree (unless filtered out).
        if (!titleItem && wholeTitle) {
            titleItem = new QTreeWidgetItem(QStringList{title.name});
            titleItem->setData(0, KindRole, TitleNode);
            titleItem->setData(0, TitleRole, title.name);
        }
        if (titleItem)
            titles.append(titleItem);
    }
    // Signals are blocked so that clearing and refilling the tree does not call select.
    const QSignalBlocker quiet(tvsql9);
    tvsql9->clear();
    tvsql9->addTopLevelItems(titles);
    // While filtering, every level is expanded so the matching code nodes are visible.
    if (!filter.isEmpty())
        tvsql9->expandAll();
}

void Tfmcomsql::select(QTreeWidgetItem* item)
{
    if (!item)
        return;
    switch (item->data(0, KindRole).toInt()) {
    case FunctionNode:
        // A function node clears the remembered names, so Delete then does nothing.
        m_title.clear();
        m_function.clear();
        break;
    case TitleNode:
        // A title node remembers only the title, so Delete then offers to remove the whole title.
        m_title = item->data(0, TitleRole).toString();
        m_function.clear();
        break;
    case CodeNode: {
        // A code node loads the entry for editing and makes the next commit an update.
        m_newEntry = false;
        m_title = item->data(0, TitleRole).toString();
        m_function = item->data(0, FunctionRole).toString();
        edtitle9->setText(m_title);
        edfun9->setText(m_function);
        edsql9->SetText(item->data(0, CodeRole).toString());
        // The title box is locked and greyed with the window colour, so an update keeps the entry
        // under its current title.
        edtitle9->setReadOnly(true);
        QPalette grey = edtitle9->palette();
        grey.setColor(QPalette::Base, palette().color(QPalette::Window));
        edtitle9->setPalette(grey);
        break;
    }
    }
}

void Tfmcomsql::clearAll()
{
    reset();
}

void Tfmcomsql::deleteEntry()
{
    // Returns when there is nothing to delete: either the library is empty or no title or code
    // node is remembered.
    if (m_library.isEmpty() || (m_title.isEmpty() && m_function.isEmpty()))
        return;
    QString error;
    bool removed = false;
    // A remembered function means a code node was selected, so only that function goes; otherwise
    // the whole title does.
    if (!m_function.isEmpty()) {
        const QString question = MessageText("fmcomsql.deletechild", "Are you sure to delete the child node(title:<1>...,fun:<2>...)?",
                                             {first5(m_title), first5(m_function)});
        if (AskYesNo(question) != DialogService::Answer::Yes)
            return;
        removed = m_library.removeFunction(m_title, m_function, &error);
    } else {
        const QString question = MessageText("fmcomsql.deletenode", "Are you sure to delete the whole node(title:<1>)?",
                                             {first5(m_title)});
        if (AskYesNo(question) != DialogService::Answer::Yes)
            return;
        removed = m_library.removeTitle(m_title, &error);
    }
    if (!removed)
        ShowError(error, QStringLiteral("Error"));
    // The tree is rebuilt from the library even when removal failed.
    reset();
}

void Tfmcomsql::commitEntry()
{
    const QString code = edsql9->Text();
    // With no code and no selection there is nothing to commit.
    if (code.isEmpty() && m_title.isEmpty() && m_function.isEmpty())
        return;
    const QString title = edtitle9->text();
    const QString function = edfun9->text();
    if (m_newEntry) {
        // A new entry is refused when the library already holds this title and function pair.
        if (m_library.contains(title, function)) {
            ShowError(MessageText("fmcomsql.codeexist", "This code is exist!"), QStringLiteral("Error"));
            return;
        }
    } else {
        const QString question = MessageText("fmcomsql.update", "Are you sure to update the code(title:<1>...,fun:<2>...)?",
                                             {first5(m_title), first5(m_function)});
        if (AskYesNo(question) != DialogService::Answer::Yes)
            return;
    }
    // The new code goes in before the old entry goes out, so a name the file cannot hold loses nothing.
    QString error;
    if (!m_library.put(title, function, code, &error)) {
        ShowError(error, QStringLiteral("Error"));
        return;
    }
    // The name counts as changed only after trimming and upper-casing, e.g. "getUser" edited to "
    // GETUSER " is the same name, and the old entry is not removed.
    const bool renamed = Ttools01::UpperText(Ttools01::TrimText(function)) != Ttools01::UpperText(Ttools01::TrimText(m_function));
    if (!m_newEntry && renamed)
        m_library.removeFunction(m_title, m_function, &error);
    reset();
}

void Tfmcomsql::editSql()
{
    if (edsql9->Text().isEmpty())
        return;
    // Nothing selected sends the whole code; an empty text would be no use to anybody.
    const QString part = edsql9->SelText().isEmpty() ? edsql9->Text() : edsql9->SelText();
    // The text goes to the worksheet, and accept closes the dialog through done, which saves a
    // modified library.
    m_context.insertAtCaret(part);
    accept();
}

// Unsaved changes are saved (Yes) or dropped (No) before another file is loaded; Cancel keeps them.
bool Tfmcomsql::keepOrDropChanges()
{
    if (!m_library.isModified())
        return true;
    const QString question = MessageText("fmcomsql.savefirst", "The library has changes that are not saved yet. Save them to <1> first?",
                                         {m_library.path()});
    switch (AskYesNo(question, true)) {
    case DialogService::Answer::Yes: {
        QString error;
        // A failed save returns false, so no other file is loaded and the changes stay in memory.
        if (m_library.save(&error))
            return true;
        ShowError(MessageText("fmcomsql.savefailed", "Save to file <1> is Failed,<2>", {m_library.path(), error}),
                  QStringLiteral("Error"));
        return false;
    }
    case DialogService::Answer::No:
        return true;
    case DialogService::Answer::Cancel:
        // Cancel falls through to false and keeps the current library loaded.
        break;
    }
    return false;
}

void Tfmcomsql::chooseFile()
{
    if (!keepOrDropChanges())
        return;
    const QString chosen = DialogService::instance().openFileName(QStringLiteral("Common SQL"), edfname->text(),
                                                                   QStringLiteral("All File (*)"));
    // Even when the file dialog is cancelled, loadLibrary below reloads the current path, which
    // drops changes the user chose not to save.
    if (!chosen.isEmpty())
        edfname->setText(chosen);
    loadLibrary();
}

void Tfmcomsql::importFile()
{
    const QString chosen = DialogService::instance().openFileName(QStringLiteral("Import"), edfname->text(),
                                                                   QStringLiteral("All File (*)"));
    if (chosen.isEmpty())
        return;
    int skipped = 0;
    // A negative count means the file could not be read; skipped receives the number of entries
    // left as they were.
    const int added = m_library.import(chosen, languageCodePage(), &skipped);
    if (added < 0) {
        ShowError(MessageText("fmcomsql.loadfailed", "Load File Failed!(Filename:<1>,ErrInf:<2>)", {chosen, m_library.lastError()}),
                  QStringLiteral("Error"));
        return;
    }
    // The tree is rebuilt so the imported entries appear before the summary is shown.
    reset();
    DialogService::instance().inform(MessageText("fmcomsql.imported", "<1> entries added, <2> already here kept as they were.",
                                                 {QString::number(added), QString::number(skipped)}));
}

void Tfmcomsql::saveAs()
{
    const QString chosen = DialogService::instance().saveFileName(QStringLiteral("Save As"), edfname->text(),
                                                                   QStringLiteral("All File (*)"));
    if (chosen.isEmpty())
        return;
    QString error;
    if (!m_library.saveAs(chosen, &error)) {
        ShowError(MessageText("fmcomsql.savefailed", "Save to file <1> is Failed,<2>", {chosen, error}), QStringLiteral("Error"));
        return;
    }
    // The file box is updated only after the save succeeded.
    edfname->setText(chosen);
}

void Tfmcomsql::done(int result)
{
    QString error;
    // Every close path ends here, including Close, Escape and accept from editSql. A modified
    // library is saved first.
    if (m_library.isModified() && !m_library.save(&error)) {
        const QString question = MessageText("fmcomsql.savefailed", "Save to file <1> is Failed,<2>", {m_library.path(), error})
            + QStringLiteral("\r\n")
            + MessageText("fmcomsql.closeanyway", "Close anyway? The changes are lost (Save As can keep them in another file).");
        if (AskYesNo(question) != DialogService::Answer::Yes)
            return;
    }
    QDialog::done(result);
}
