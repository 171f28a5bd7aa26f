/*
 * Builds the LookUp SQL dialog in code and drives its background jobs. search and chooseFile each
 * hand a job to start, which runs it on a QThread and disables Search; finish runs on the dialog's
 * thread once that thread ends. It deletes the thread, then either shows the error or keeps the
 * records as the working list and, for a search, lists them with a count and elapsed time. Only
 * one job runs at a time, since search and chooseFile return while m_thread is set. addTicked
 * appends the ticked statements to the editor through the worksheet context and closes the dialog.
 */
#include "worksheet/tfmtsql.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/translateform.h"
#include "app/worksheetcontext.h"
#include "worksheet/historylistmodel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns the same pointer after naming it, so a widget can be built, named and stored in one
// expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

Tfmtsql::Tfmtsql(WorksheetContext& context, const QString& historyPath, QWidget* parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("fmtsql"));
    setWindowTitle(MessageText("fmtsql.title", "LookUp SQL"));
    buildLayout();
    edfile->setText(historyPath);
    resize(760, 520);
}

Tfmtsql::~Tfmtsql()
{
    // The jobs are given a pointer to m_cancel, so it is set before waiting; waiting before the
    // delete keeps the worker from writing m_outcome into a dialog being destroyed.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
        delete m_thread;
    }
}

void Tfmtsql::buildLayout()
{
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(named(new QLabel(QStringLiteral("File Name:"), this), "lable3"));
    edfile = named(new QLineEdit(this), "edfile");
    edfile->setReadOnly(true);
    fileRow->addWidget(edfile, 1);
    auto* fileButton = named(new QToolButton(this), "btfile");
    fileButton->setText(QStringLiteral("..."));
    connect(fileButton, &QToolButton::clicked, this, &Tfmtsql::chooseFile);
    fileRow->addWidget(fileButton);
    layout->addLayout(fileRow);

    auto* cause = named(new QGroupBox(QStringLiteral("Cause"), this), "GroupBox1");
    auto* causeLayout = new QHBoxLayout(cause);
    auto* time = named(new QGroupBox(QStringLiteral("Execute Time"), cause), "GroupBox2");
    auto* timeLayout = new QGridLayout(time);
    bdate = named(new QDateEdit(time), "bdate");
    edate = named(new QDateEdit(time), "edate");
    for (QDateEdit* date : {bdate, edate}) {
        date->setDisplayFormat(kDateFormat);
        date->setCalendarPopup(true);
    }
    timeLayout->addWidget(named(new QLabel(QStringLiteral("Begin Time:"), time), "From"), 0, 0);
    timeLayout->addWidget(bdate, 0, 1);
    timeLayout->addWidget(named(new QLabel(QStringLiteral("End Time:"), time), "Label2"), 1, 0);
    timeLayout->addWidget(edate, 1, 1);
    causeLayout->addWidget(time);

    auto* texts = new QGridLayout;
    ck1 = named(new QCheckBox(QStringLiteral("DB Name Contains"), cause), "ck1");
    eddstr = named(new QLineEdit(cause), "eddstr");
    ck3 = named(new QCheckBox(QStringLiteral("SQL Contains"), cause), "ck3");
    edcstr = named(new QLineEdit(cause), "edcstr");
    texts->addWidget(ck1, 0, 0);
    texts->addWidget(eddstr, 0, 1);
    texts->addWidget(ck3, 1, 0);
    texts->addWidget(edcstr, 1, 1);
    ckc1 = named(new QCheckBox(QStringLiteral("Search from result"), cause), "ckc1");
    texts->addWidget(ckc1, 2, 0, 1, 2);
    causeLayout->addLayout(texts, 1);
    // Each text field follows its box: it is set up once here, then again on every toggle.
    for (const auto& pair : {std::pair{ck1, eddstr}, std::pair{ck3, edcstr}}) {
        // Plain variables: clang 14 refuses structured bindings in a lambda's capture.
        QCheckBox* box = pair.first;
        QLineEdit* edit = pair.second;
        tickToggled(box, edit);
        connect(box, &QCheckBox::toggled, this, [this, box, edit] { tickToggled(box, edit); });
    }

    auto* buttons = new QVBoxLayout;
    sprefresh = named(new QPushButton(QStringLiteral("&Search"), cause), "sprefresh");
    btadd = named(new QPushButton(QStringLiteral("&Add"), cause), "btadd");
    connect(sprefresh, &QPushButton::clicked, this, &Tfmtsql::search);
    connect(btadd, &QPushButton::clicked, this, &Tfmtsql::addTicked);
    buttons->addWidget(sprefresh);
    buttons->addWidget(btadd);
    buttons->addStretch(1);
    causeLayout->addLayout(buttons);
    layout->addWidget(cause);

    auto* splitter = named(new QSplitter(Qt::Vertical, this), "Splitter1");
    sgsql = named(new QTableView(splitter), "sgsql");
    m_model = new HistoryListModel(this);
    sgsql->setModel(m_model);
    sgsql->horizontalHeader()->hide();
    sgsql->verticalHeader()->hide();
    // Rows are fixed at 16 pixels high, and the user cannot resize them.
    sgsql->verticalHeader()->setMinimumSectionSize(16);
    sgsql->verticalHeader()->setDefaultSectionSize(16);
    sgsql->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sgsql->setColumnWidth(HistoryListModel::NumberColumn, 48);
    sgsql->setColumnWidth(HistoryListModel::TickColumn, 24);
    sgsql->horizontalHeader()->setStretchLastSection(true);
    sgsql->setWordWrap(false);
    sgsql->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Only a click in the tick column changes a row's tick; a click elsewhere just moves the
    // current cell, which showStatement then previews.
    connect(sgsql, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == HistoryListModel::TickColumn)
            m_model->toggle(index.row());
    });
    connect(sgsql->selectionModel(), &QItemSelectionModel::currentChanged, this, &Tfmtsql::showStatement);
    edsql = named(new QPlainTextEdit(splitter), "edsql");
    edsql->setReadOnly(true);
    splitter->addWidget(sgsql);
    splitter->addWidget(edsql);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    sb01 = named(new QStatusBar(this), "sb01");
    m_status = new QLabel(sb01);
    sb01->addWidget(m_status, 1);
    layout->addWidget(sb01);
}

void Tfmtsql::showEvent(QShowEvent* event)
{
    // The range resets on every show. Shown on day D, it runs from D-5 to D+1.
    const QDate today = QDate::currentDate();
    edate->setDate(today.addDays(1));
    bdate->setDate(today.addDays(-5));
    TranslateForm(this);
    QDialog::showEvent(event);
}

void Tfmtsql::tickToggled(QCheckBox* box, QLineEdit* edit)
{
    const bool on = box->isChecked();
    // Clearing on every toggle means a box ticked again never brings back an old filter text. An
    // unticked field is read-only and takes the button colour as its base.
    edit->clear();
    edit->setReadOnly(!on);
    edit->setBackgroundRole(on ? QPalette::Base : QPalette::Button);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, this->palette().color(on ? QPalette::Base : QPalette::Button));
    edit->setPalette(palette);
}

QString Tfmtsql::statusText() const
{
    return m_status->text();
}

void Tfmtsql::showStatement(const QModelIndex& index)
{
    if (index.isValid())
        edsql->setPlainText(m_model->preview(index.row()));
}

void Tfmtsql::search()
{
    // A second Search while a job runs is ignored, and start also disables the button.
    if (m_thread)
        return;
    edcstr->setFocus();
    m_model->clear();
    edsql->clear();
    HistoryFilter filter;
    filter.beginDate = bdate->date().toString(kDateFormat);
    filter.endDate = edate->date().toString(kDateFormat);
    filter.byDatabase = ck1->isChecked();
    filter.databaseText = eddstr->text();
    filter.bySql = ck3->isChecked();
    filter.sqlText = edcstr->text();

    // Search from result filters the working list, which is the last load or search outcome,
    // instead of reading the file. If there is no working list yet, the outcome carries no
    // records.
    if (ckc1->isChecked()) {
        // The copy of the shared pointer keeps those records alive for the worker, whatever later
        // happens to m_workingRecords.
        auto previous = m_workingRecords;
        start([this, previous, filter] {
            Outcome outcome;
            if (previous)
                outcome.records = history::SearchRecords(*previous, filter, &m_cancel);
            return outcome;
        }, true);
        return;
    }
    const QString path = edfile->text();
    start([this, path, filter] {
        Outcome outcome;
        outcome.records = history::SearchFile(path, filter, &m_cancel, &outcome.error);
        return outcome;
    }, true);
}

void Tfmtsql::chooseFile()
{
    if (m_thread)
        return;
    const QString path = DialogService::instance().openFileName(QString(), QString(), QStringLiteral("All File (*)"));
    if (path.isEmpty())
        return;
    edfile->setText(path);
    start([this, path] {
        Outcome outcome;
        outcome.records = history::ReadFile(path, &m_cancel, &outcome.error);
        return outcome;
    }, false);
}

void Tfmtsql::start(std::function<Outcome()> job, bool listResult)
{
    // The elapsed time shown in the status counts from here, so thread creation is included.
    m_startedMs = QDateTime::currentMSecsSinceEpoch();
    sprefresh->setEnabled(false);
    m_cancel = false;
    m_listResult = listResult;
    // The worker writes m_outcome, and finish reads it only after wait(), so the two never touch
    // it at once.
    m_thread = QThread::create([this, job = std::move(job)] { m_outcome = job(); });
    // finished is emitted on the worker thread, so the call to finish is queued to this dialog's
    // thread.
    connect(m_thread, &QThread::finished, this, &Tfmtsql::finish);
    m_thread->start();
}

void Tfmtsql::finish()
{
    // waitForSearch may already have called finish directly; a queued finished call arriving later
    // then finds m_thread null and stops here.
    if (!m_thread)
        return;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    sprefresh->setEnabled(true);
    Outcome outcome = std::move(m_outcome);
    m_outcome = {};
    // On error the working list keeps its previous records and the status text is not updated.
    if (!outcome.error.isEmpty()) {
        ShowError(outcome.error);
        return;
    }
    // Every successful job, search or load, becomes the working list, so repeated Search from
    // result narrows the records step by step.
    m_workingRecords = outcome.records;
    if (!m_listResult)
        return;
    m_model->setRecords(std::move(outcome.records));
    const int count = m_model->rowCount();
    const qint64 elapsed = QDateTime::currentMSecsSinceEpoch() - m_startedMs;
    m_status->setText(MessageText("fmtsql.status", "<1> record(s),<2> msec(s).",
                                  {QString::number(count), QString::number(elapsed)}));
}

void Tfmtsql::waitForSearch()
{
    if (!m_thread)
        return;
    m_thread->wait();
    // Delivers the queued finished call now. If it still has not run, finish is called directly
    // below.
    QCoreApplication::sendPostedEvents(this);
    QCoreApplication::processEvents();
    if (m_thread)
        finish();
}

void Tfmtsql::addTicked()
{
    const QString before = m_context.editorText();
    QString text = before;
    // Statements are joined with three CRLFs, which leaves two blank lines between them: editor
    // "a" with ticks "b" and "c" gives "a", gap, "b", gap, "c". An empty editor starts with the
    // first statement alone.
    for (const QString& statement : m_model->tickedStatements())
        text = text.isEmpty() ? statement : text + QStringLiteral("\r\n\r\n\r\n") + statement;
    // With nothing ticked the text is unchanged and the editor is left alone, but the dialog still
    // closes.
    if (text != before)
        m_context.replaceEditorText(text, -1); // the caret at the start of the last line
    accept();
}
