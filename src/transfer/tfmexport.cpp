/*
 * Runs the export dialog: the constructor builds and lays out the form, typeChanged fits the
 * controls to the chosen format, and startExport checks the inputs and fills m_options. It then
 * hands the matching TExport01 writer to the worksheet context's worker, with m_options, m_error
 * and m_editorText as the state the worker and the dialog share. Progress comes back through a
 * queued call to showProgress, and exportDone shows the outcome and closes the dialog. Cancel sets
 * the atomic m_cancel flag at once and, if the export is still running after BreakDelayMs, calls
 * the context's cancel. The destructor waits for the worker because the work reads the dialog's
 * members.
 */
#include "transfer/tfmexport.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/translateform.h"
#include "app/worksheetcontext.h"
#include "db/query.h"
#include "transfer/listtools.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Used as the report title when the caller passes none; typeChanged blanks it for CSV unless the
// user has typed a title.
const QString DefaultTitle = QStringLiteral("/*==Exp Data(By Quillmate)==*/");
// Exports that take longer than this show their progress and can be cancelled.
constexpr int ProgressDelayMs = 1000;
// A Cancel the export has not answered within this time is waiting for rows: the server is told to
// stop sending them.
constexpr int BreakDelayMs = 500;

// A function-local static, so a single opener serves every dialog; while it is empty, exportDone
// falls back to QDesktopServices.
std::function<void(const QString&)>& fileOpener()
{
    static std::function<void(const QString&)> opener;
    return opener;
}

struct TypeInfo {
    const char* caption;
    const char* extension;
    const char* filter;
};

// Indexed by the combo box's current index, so the rows must stay in ExportType order (TypeText 0
// through TypeXml 6). The editor row has no extension or filter, and chooseFile returns before
// reading it.
const TypeInfo Types[] = {
    {"0--TEXT  (*.TXT)", "txt", "Text files (*.txt *.TXT)"},
    {"1--Excel (*.XLSX)", "xlsx", "Excel files (*.xlsx *.xls)"},
    {"2--TEXT (TAB delimited)(*.TXT)", "txt", "Text files (*.txt *.TXT)"},
    {"3--CSV (Comma delimited)(*.CSV)", "csv", "CSV files (*.csv *.CSV)"},
    {"4--HTML File(*.htm,*.html)", "htm", "HTML files (*.htm *.html)"},
    {"5--Export to SQL Editor", "", ""},
    {"6--XML File(*.XML)", "XML", "XML files (*.XML *.xml)"},
};

// Read-only alone does not change the box's look, so the background also turns grey to show that
// the box is locked.
void setEditable(QLineEdit* edit, bool editable)
{
    edit->setReadOnly(!editable);
    QPalette p = edit->palette();
    p.setColor(QPalette::Base, editable ? Qt::white : QColor(Qt::lightGray));
    edit->setPalette(p);
}

// An integer box; false with the message shown when it holds something else.
bool readInteger(QLineEdit* edit, qint64& value)
{
    bool ok = false;
    // Surrounding spaces are ignored, so " 12 " reads as 12, while "1.5" or an empty box fails. On
    // failure, value is left at 0.
    value = edit->text().trimmed().toLongLong(&ok);
    if (!ok)
        ShowError(MessageText("fmexport.notnumber", "\"<1>\" is not a whole number!")
                      .replace(QLatin1String("<1>"), edit->text()));
    return ok;
}

} // namespace

void Tfmexport::setFileOpener(std::function<void(const QString&)> opener)
{
    fileOpener() = std::move(opener);
}

void Tfmexport::ShowExportDialog(WorksheetContext& context, QWidget* owner, db::Dataset* dataset, EditorTarget editor,
                                 const QString& title)
{
    if (!dataset || !dataset->isActive())
        return;
    // Runs modally on the stack; if an export is still running when the dialog goes away, the
    // destructor waits for it.
    Tfmexport dialog(context, dataset, std::move(editor), title, owner);
    dialog.exec();
}

Tfmexport::Tfmexport(WorksheetContext& context, db::Dataset* dataset, EditorTarget editor, const QString& title,
                     QWidget* parent)
    : QDialog(parent), m_context(context), m_dataset(dataset), m_editor(std::move(editor))
{
    setObjectName(QStringLiteral("fmexport"));
    setWindowTitle(MessageText("fmexport.title", "Export Data"));
    // Returns the widget it names, so each creation and naming fits in one expression.
    const auto named = [](auto* widget, const char* name) {
        widget->setObjectName(QLatin1String(name));
        return widget;
    };
    const auto label = [&](const char* name, const QString& caption) { return named(new QLabel(caption, this), name); };
    const auto tool = [&](const char* name, const QString& caption, void (Tfmexport::*slot)()) {
        auto* b = named(new QToolButton(this), name);
        b->setText(caption);
        b->setToolTip(caption);
        connect(b, &QToolButton::clicked, this, slot);
        return b;
    };

    larc = label("larc", QString());
    larc->setAlignment(Qt::AlignCenter);
    larc->setStyleSheet(QStringLiteral("color: blue"));
    cbtype = named(new QComboBox(this), "cbtype");
    for (const TypeInfo& t : Types)
        cbtype->addItem(QLatin1String(t.caption));
    label8 = label("label8", QStringLiteral("Export to File:"));
    edefile = named(new QLineEdit(this), "edefile");
    btefile = named(new QToolButton(this), "btefile");
    btefile->setText(QStringLiteral("..."));
    btefile->setToolTip(QStringLiteral("Open"));
    // Every list button goes through listTool, which turns sorting off before the action and
    // updates the count after it.
    connect(btefile, &QToolButton::clicked, this, [this] { listTool([this] { chooseFile(); }); });
    ckutf8 = named(new QCheckBox(QStringLiteral("To UTF8"), this), "ckutf8");
    ckutf8->setChecked(true);
    lamsg = label("lamsg", QString());
    lsfield = named(new QListWidget(this), "lsfield");
    lsfield->setSelectionMode(QAbstractItemView::ExtendedSelection);

    spref = tool("spref", QStringLiteral("Refresh"), &Tfmexport::refreshFields);
    SpeedButton3 = named(new QToolButton(this), "SpeedButton3");
    SpeedButton3->setText(QStringLiteral("Sort"));
    SpeedButton3->setToolTip(QStringLiteral("Sort"));
    // listTool has just turned sorting off, so this sorts once. The next tool turns sorting off
    // again, and moves then work on the sorted order the user sees.
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { listTool([this] { lsfield->setSortingEnabled(true); lsfield->sortItems(); }); });
    const auto mover = [&](const char* name, const QString& caption, ListMove move) {
        auto* b = named(new QToolButton(this), name);
        b->setText(caption);
        b->setToolTip(caption);
        connect(b, &QToolButton::clicked, this, [this, move] { listTool([this, move] { MoveListItem(lsfield, move); }); });
        return b;
    };
    spup = mover("spup", QStringLiteral("Up"), ListMove::Up);
    spdown = mover("spdown", QStringLiteral("Down"), ListMove::Down);
    sbtop = mover("sbtop", QStringLiteral("Top"), ListMove::Top);
    sbbuttom = mover("sbbuttom", QStringLiteral("Bottom"), ListMove::Bottom);
    spdelete = named(new QToolButton(this), "spdelete");
    spdelete->setText(QStringLiteral("Delete"));
    spdelete->setToolTip(QStringLiteral("Delete"));
    connect(spdelete, &QToolButton::clicked, this, [this] { listTool([this] { DeleteSelectedListItems(lsfield); }); });

    label1 = label("label1", QStringLiteral("Report Title:"));
    // Kept so that typeChanged can restore the title after a CSV switch has blanked it.
    m_defaultTitle = title.isEmpty() ? DefaultTitle : title;
    edtitle = named(new QLineEdit(m_defaultTitle, this), "edtitle");
    // textEdited fires only on user edits, not on setText, so typeChanged's own changes never mark
    // the title as typed.
    connect(edtitle, &QLineEdit::textEdited, this, [this] { m_titleTyped = true; });
    Label2 = label("Label2", QStringLiteral("Unique Count:"));
    edunique = named(new QLineEdit(QStringLiteral("0"), this), "edunique");
    edsplitter = label("edsplitter", QStringLiteral("Separator:"));
    edsp = named(new QLineEdit(this), "edsp");
    Label3 = label("Label3", QStringLiteral("Separator in field replacer:"));
    edreplacer = named(new QLineEdit(this), "edreplacer");
    Label4 = label("Label4", QStringLiteral("Export Record Count:"));
    edecount = named(new QLineEdit(QStringLiteral("-1"), this), "edecount");
    Label7 = label("Label7", QStringLiteral("(-1 Means All)"));
    cknum = named(new QCheckBox(QStringLiteral("Add Line Number for each Line,Begin from:"), this), "cknum");
    edbno = named(new QLineEdit(QStringLiteral("1"), this), "edbno");
    ckopen = named(new QCheckBox(QStringLiteral("Open the Export File when Action finished"), this), "ckopen");
    laexcelmsg = label("laexcelmsg", QStringLiteral("    The export file always gets the extension .xlsx (Excel 2007 and above)."));
    laexcelmsg->setStyleSheet(QStringLiteral("color: blue"));
    laexcelmsg->setWordWrap(true);
    laexcelmsg->hide();
    pbexport = named(new QProgressBar(this), "pbexport");
    pbexport->hide();
    laprogress = named(new QLabel(this), "laprogress");
    laprogress->hide();
    btok = named(new QPushButton(QStringLiteral("&OK"), this), "btok");
    btok->setDefault(true);
    btcancel = named(new QPushButton(QStringLiteral("&Cancel"), this), "btcancel");
    connect(btok, &QPushButton::clicked, this, [this] { listTool([this] { startExport(); }); });
    connect(btcancel, &QPushButton::clicked, this, &Tfmexport::reject);

    // Everything in m_form is disabled as one unit while an export runs.
    m_form = new QWidget(this);
    auto* layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(larc);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(cbtype);
    fileRow->addWidget(label8);
    fileRow->addWidget(edefile, 1);
    fileRow->addWidget(btefile);
    fileRow->addWidget(ckutf8);
    layout->addLayout(fileRow);
    auto* middle = new QHBoxLayout;
    auto* fields = new QVBoxLayout;
    fields->addWidget(lamsg);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(lsfield, 1);
    auto* tools = new QVBoxLayout;
    for (QToolButton* b : {spref, SpeedButton3, spup, spdown, sbtop, sbbuttom, spdelete})
        tools->addWidget(b);
    tools->addStretch();
    listRow->addLayout(tools);
    fields->addLayout(listRow);
    middle->addLayout(fields, 1);
    auto* options = new QGridLayout;
    int row = 0;
    for (auto [caption, edit] : {std::pair<QLabel*, QLineEdit*>{label1, edtitle}, {Label2, edunique},
                                 {edsplitter, edsp}, {Label3, edreplacer}, {Label4, edecount}}) {
        options->addWidget(caption, row, 0);
        options->addWidget(edit, row++, 1);
    }
    options->addWidget(Label7, row++, 1);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(cknum);
    numberRow->addWidget(edbno, 1);
    options->addLayout(numberRow, row++, 0, 1, 2);
    options->addWidget(ckopen, row++, 0, 1, 2);
    options->addWidget(laexcelmsg, row++, 0, 1, 2);
    options->setRowStretch(row, 1);
    options->setColumnStretch(1, 1);
    middle->addLayout(options, 1);
    layout->addLayout(middle, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(m_form, 1);
    outer->addWidget(pbexport);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(laprogress);
    buttons->addStretch();
    buttons->addWidget(btok);
    buttons->addWidget(btcancel);
    outer->addLayout(buttons);
    resize(760, 420);

    // The combo box already sits at index 0 without emitting a change, so the first setup is
    // applied by hand.
    connect(cbtype, &QComboBox::currentIndexChanged, this, &Tfmexport::typeChanged);
    typeChanged(TypeText);
    TranslateForm(this);

    // fetchAll is only tried when not all rows are fetched yet. A count below one fetch step also
    // counts as complete: with fetchRows 500 and 120 rows held, the limit shows 120; otherwise it
    // shows -1.
    const bool whole = m_dataset->allFetched() || m_dataset->fetchAll()
                       || m_dataset->recordCount() < m_dataset->fetchRows();
    edecount->setText(whole ? QString::number(m_dataset->recordCount()) : QStringLiteral("-1"));
    // Reads the count back from edecount, so it shows -1 when the total is unknown.
    larc->setText(MessageText("fmexport.recordcount", "Record Count:") + edecount->text());
    refreshFields();
}

// Closed during an export: it stops before its next record, and the dialog waits for it, since the work
// uses its members. A step of rows it waits for is broken off.
Tfmexport::~Tfmexport()
{
    // With no export running there is nothing to stop or wait for.
    if (!m_running)
        return;
    // m_closing makes exportDone leave the half-destroyed widgets alone.
    m_closing = true;
    m_cancel = true;
    QElapsedTimer waited;
    waited.start();
    // Gives the writer up to BreakDelayMs to see m_cancel before its next record; only after that
    // is a pending fetch broken off.
    while (!m_workEnded && waited.elapsed() < BreakDelayMs)
        QThread::msleep(5);
    if (!m_workEnded)
        m_context.cancel();
    // Waits in every case, because the running work still uses m_dataset, m_options and m_error.
    m_context.wait();
}

// A step of rows the export waits for is broken off after a moment; the result then ends with the rows
// that came, as when the grid's own fetch is cancelled.
void Tfmexport::stopExport()
{
    m_cancel = true;
    // The timer is bound to this dialog. If the export ends within the delay, m_running is false
    // by then and nothing is broken off.
    QTimer::singleShot(BreakDelayMs, this, [this] {
        if (m_running)
            m_context.cancel();
    });
}

void Tfmexport::typeChanged(int type)
{
    // Both boxes are emptied and locked for every format; only text and editor open them again,
    // with comma and "<F>". For HTML and XML they stay empty.
    for (QLineEdit* e : {edsp, edreplacer}) {
        e->clear();
        setEditable(e, false);
    }
    // The XML writer writes every field as it is, so it takes no number column; the encoding box
    // is offered only to the text-like and HTML formats.
    cknum->setEnabled(type != TypeXml);
    ckutf8->setEnabled(type != TypeXml && type != TypeEditor && type != TypeExcel);
    if (type == TypeText || type == TypeEditor) {
        edsp->setText(QStringLiteral(","));
        edreplacer->setText(QStringLiteral("<F>"));
        setEditable(edsp, true);
        setEditable(edreplacer, true);
        edefile->clear();
    }
    // A CSV file starts with its header line, which every reader of the format expects: no title
    // unless the user types one. What the user typed stays whatever the format.
    if (!m_titleTyped)
        edtitle->setText(type == TypeCsv ? QString() : m_defaultTitle);
    // The editor target writes no file, so the file name and its browse button are turned off.
    setEditable(edefile, type != TypeEditor);
    btefile->setEnabled(type != TypeEditor);
    laexcelmsg->setVisible(type == TypeExcel);
}

void Tfmexport::refreshFields()
{
    // Sorting goes off before the fields are added back, so they appear in the dataset's field
    // order.
    lsfield->setSortingEnabled(false);
    lsfield->clear();
    for (int i = 0; i < m_dataset->fieldCount(); ++i)
        lsfield->addItem(m_dataset->fieldInfo(i).name);
    showFieldCount();
}

void Tfmexport::showFieldCount()
{
    lamsg->setText(MessageText("fmexport.fieldcount", "Field Count:") + QString::number(lsfield->count()));
}

// Every button works on the list in the order the user sees, whatever sorting showed before.
void Tfmexport::listTool(const std::function<void()>& tool)
{
    lsfield->setSortingEnabled(false);
    tool();
    showFieldCount();
}

void Tfmexport::chooseFile()
{
    const int type = cbtype->currentIndex();
    // An index of -1 means no format is chosen; Types cannot be indexed with it.
    if (type == TypeEditor || type < 0)
        return;
    // Opens in the folder of the name already typed.
    QString path = DialogService::instance().saveFileName(windowTitle(), QFileInfo(edefile->text()).absolutePath(),
                                                          QLatin1String(Types[type].filter));
    if (path.isEmpty())
        return;
    // Adds the format's extension only when none was given: "emp" becomes "emp.csv" for CSV, while
    // "emp.dat" is kept as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + QLatin1String(Types[type].extension);
    edefile->setText(path);
}

void Tfmexport::startExport()
{
    const int type = cbtype->currentIndex();
    qint64 unique = 0, start = 1, limit = -1;
    // Each check shows its own message and stops. The first failing check wins, and nothing has
    // been changed up to that point.
    if (!readInteger(edunique, unique))
        return;
    // Writes the parsed number back, so " 07" shows as "7".
    edunique->setText(QString::number(unique));
    // Only the upper bound is checked here; a negative count is raised to 0 by the clamp below.
    if (unique > m_dataset->fieldCount()) {
        ShowError(MessageText("fmexport.uniquemax", "Unique Field Count can't Exceed <1>!")
                      .replace(QLatin1String("<1>"), QString::number(m_dataset->fieldCount())));
        return;
    }
    if (lsfield->count() == 0) {
        ShowError(MessageText("fmexport.fieldnull", "Field is Null!"));
        return;
    }
    // The editor target needs both functions, one to read the editor's text and one to put the
    // result back.
    if (type == TypeEditor && !(m_editor.text && m_editor.setText)) {
        ShowError(MessageText("fmexport.notype", "Can't choose this type to export!"));
        return;
    }
    if (type < 0) {
        ShowError(MessageText("fmexport.choosetype", "Please choose export file type first !"));
        return;
    }
    QString file = edefile->text().trimmed();
    if (file.isEmpty() && type != TypeEditor) {
        ShowError(MessageText("fmexpdata.filename", "Please input a file name for exporting!"));
        return;
    }
    if (!readInteger(edbno, start) || !readInteger(edecount, limit))
        return;

    // A fresh struct each run, since fields are appended below and would otherwise pile up from an
    // earlier export.
    m_options = transfer::ExportOptions{};
    // The .xlsx name is settled before the existence check, so the question names the file that
    // will really be written.
    if (type == TypeExcel)
        file = transfer::TExport01::ExcelFileName(file);
    edefile->setText(file);
    // overwrite is set only after the user confirms; without it, the writer treats an existing
    // file as an error.
    if (type != TypeEditor && QFileInfo::exists(file)) {
        const QString question = MessageText("fmexport.replace", "File \"<1>\" already exists. Replace it?")
                                     .replace(QLatin1String("<1>"), file);
        if (AskYesNo(question) != DialogService::Answer::Yes)
            return;
        m_options.overwrite = true;
    }
    m_options.fileName = file;
    m_options.title = edtitle->text();
    // Excel and tab-delimited text force TAB and CSV forces a comma, both with quoting. The other
    // formats take the boxes, which are empty for HTML and XML.
    switch (type) {
    case TypeExcel:
    case TypeTab:
        m_options.separator = QStringLiteral("\t");
        m_options.replacer = QStringLiteral("\"<F>\"");
        break;
    case TypeCsv:
        m_options.separator = QStringLiteral(",");
        m_options.replacer = QStringLiteral("\"<F>\"");
        break;
    default:
        m_options.separator = edsp->text();
        m_options.replacer = edreplacer->text();
    }
    m_options.startNumber = start;
    m_options.uniqueCount = int(std::clamp<qint64>(unique, 0, m_dataset->fieldCount()));
    // Any negative limit means all rows, so -5 becomes -1; 0 still gives the title and header
    // only.
    m_options.recordLimit = limit < 0 ? -1 : limit;
    m_options.numberColumn = cknum->isChecked() && type != TypeXml;
    // A non-UTF-8 encoding applies only when the box is enabled and unchecked, and the program's
    // language picks it; otherwise the default Utf8 stays.
    if (!ckutf8->isChecked() && ckutf8->isEnabled())
        m_options.encoding = CurrentLanguageNumber() == LanguageChineseBig5 ? transfer::ExportEncoding::Big5
                                                                             : transfer::ExportEncoding::Gbk;
    // Fields are taken in list order, which is the order after the user's moves and sorting.
    for (int i = 0; i < lsfield->count(); ++i)
        m_options.fields << lsfield->item(i)->text();
    m_options.control.cancel = &m_cancel;
    // The writer calls this on the worker thread, and the queued call moves the update onto the
    // dialog's thread.
    m_options.control.progress = [this](qint64 done) {
        QMetaObject::invokeMethod(this, [this, done] { showProgress(done); }, Qt::QueuedConnection);
    };
    m_type = type;
    // The editor's text is read here, on the dialog's thread; the worker only appends to this
    // copy, and the editor gets it back in exportDone.
    m_editorText = type == TypeEditor ? m_editor.text() : QString();
    m_error.clear();
    m_cancel = false;

    // Known amounts show a bar that fills; otherwise it only shows that work goes on.
    const qint64 held = m_dataset->recordCount();
    const bool known = m_dataset->allFetched();
    const qint64 total = m_options.recordLimit < 0 ? held : std::min(held, m_options.recordLimit);
    pbexport->setRange(0, known ? int(std::min<qint64>(total, INT_MAX)) : 0);
    showProgress(0);

    // The dataset belongs to the worksheet's worker until the export ends. The worksheet's result grid
    // lets go of it meanwhile, and shows every row fetched by then afterwards.
    const auto uses = m_dataset == m_context.resultQuery() ? WorksheetContext::RunUses::Result
                                                           : WorksheetContext::RunUses::Session;
    m_elapsed.start();
    // Cleared before the work is handed over, so the destructor waits until the worker sets it
    // again.
    m_workEnded = false;
    const bool started = m_context.run(
        [this] {
            db::Dataset& d = *m_dataset;
            switch (m_type) {
            case TypeExcel: m_error = transfer::TExport01::ExportExcel(d, m_options); break;
            case TypeHtml: m_error = transfer::TExport01::ExportHtml(d, m_options); break;
            case TypeXml: m_error = transfer::TExport01::ExportXml(d, m_options); break;
            case TypeEditor: m_error = transfer::TExport01::ExportText(d, m_options, &m_editorText); break;
            default: m_error = transfer::TExport01::ExportText(d, m_options); break;
            }
            m_workEnded = true;
        },
        [this](const QString& failure) { exportDone(failure); }, uses);
    // Nothing was started, so the flag goes back to true and the dialog stays open for another
    // try.
    if (!started) {
        m_workEnded = true;
        ShowError(MessageText("fmsql.busy", "The worksheet is still running a statement."));
        return;
    }
    // m_running is set only once the work has really started, so reject and closeEvent stop the
    // export only then.
    m_running = true;
    setRunning(true);
    // Quick exports never show the bar; longer ones show it after ProgressDelayMs.
    QTimer::singleShot(ProgressDelayMs, this, [this] {
        if (m_running) {
            pbexport->show();
            laprogress->show();
        }
    });
}

void Tfmexport::setRunning(bool running)
{
    m_form->setEnabled(!running);
    btok->setEnabled(!running);
    if (!running) {
        pbexport->hide();
        laprogress->hide();
    }
}

// The bar fills when the amount is known; the count tells how far an export of unknown size has come.
void Tfmexport::showProgress(qint64 done)
{
    // Clamped to the bar's maximum, so an unknown total (maximum 0) keeps the value at 0 and only
    // the label counts.
    pbexport->setValue(int(std::min<qint64>(done, pbexport->maximum())));
    laprogress->setText(MessageText("fmexport.progress", "<1> record(s) written")
                            .replace(QLatin1String("<1>"), QLocale().toString(done)));
}

void Tfmexport::exportDone(const QString& failure)
{
    // Set again here as well, so the flag is also true when the work ended without setting it.
    m_workEnded = true;
    m_running = false;
    // During destruction nothing is shown and no widget is touched.
    if (m_closing)
        return;
    if (m_error.isEmpty())
        m_error = failure;
    const double seconds = m_elapsed.elapsed() / 1000.0;
    setRunning(false);
    edefile->setText(m_options.fileName);

    // A cancelled export closes without any message, even though the writer returned
    // cancelledMessage().
    if (m_cancel) {
        emit exportFinished(false);
        QDialog::reject();
        return;
    }
    if (!m_error.isEmpty()) {
        ShowError(MessageText("fmexport.failed", "Export Data Failed(<1>)!").replace(QLatin1String("<1>"), m_error));
        emit exportFinished(false);
        QDialog::reject();
        return;
    }
    // The editor changes only when the export succeeds; a failed or cancelled one leaves its text
    // as it was.
    if (m_type == TypeEditor)
        m_editor.setText(m_editorText);
    DialogService::instance().inform(
        MessageText("fmexport.finished", "Export Data to file \"<1>\" finished,Time Cost:<2> Second(s)!")
            .replace(QLatin1String("<1>"), edefile->text())
            .replace(QLatin1String("<2>"), QString::number(seconds, 'f', 3)));
    // No file is opened for the editor target, since it writes none.
    if (ckopen->isChecked() && m_type != TypeEditor) {
        if (fileOpener())
            fileOpener()(m_options.fileName);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_options.fileName));
    }
    emit exportFinished(true);
    accept();
}

// While an export runs, Cancel and closing the window stop it; the dialog closes when it has stopped.
void Tfmexport::reject()
{
    // While running, Cancel only asks the export to stop; the dialog closes later through
    // exportDone.
    if (m_running) {
        stopExport();
        return;
    }
    QDialog::reject();
}

void Tfmexport::closeEvent(QCloseEvent* event)
{
    // Closing the window is refused until the export ends, then exportDone closes the dialog.
    if (m_running) {
        stopExport();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
