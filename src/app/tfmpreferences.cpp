/*
 * A modal window of six read-only boxes showing file locations and two numbers from the settings.
 * The first two boxes only show their values; the other four each get a Help button that asks for
 * a new value through the input box. The constructor builds the rows in grid order, translates the
 * captions, then fills the boxes from the settings. apply() compares each editable box with the
 * settings and writes only the changed ones into both m_settings and m_document, then closes with
 * accept. Cancel leaves both untouched.
 */
#include "app/tfmpreferences.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/translateform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {


} // namespace

Tfmpreferences::Tfmpreferences(AppSettings& settings, KeyDocument& document, QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_document(document)
{
    setObjectName(QStringLiteral("fmpreferences"));
    setWindowTitle(QStringLiteral("Preferences"));
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    layout->addLayout(m_grid);

    // The last argument is the help index. -1 gives a row with no Help button, and 0 to 3 match
    // the positions that box() and askNewValue use.
    edlocation = addRow("Label4", QStringLiteral("Location of System File:"), "edlocation", -1);
    edifile = addRow("Label14", QStringLiteral("System Initiatory File:"), "edifile", -1);
    edtsql = addRow("Label12", QStringLiteral("History SQL File:"), "edtsql", 0);
    edcsql = addRow("Label5", QStringLiteral("Common SQL File:"), "edcsql", 1);
    edmqty = addRow("Label6", QStringLiteral("Comparing Times of SQL(0-9):"), "edmqty", 2);
    edfetchrows = addRow("Label16", QStringLiteral("Rows Fetch(30-300,-1=All):"), "edfetchrows", 3);

    BitBtn1 = new QPushButton(QStringLiteral("&Apply"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &Tfmpreferences::apply);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    resize(620, height());

    // Translation runs after every child has its object name, because the table keys come from
    // those names, and before the boxes are filled.
    TranslateForm(this);
    edlocation->setText(m_settings.programFolder);
    edifile->setText(m_settings.settingsPath);
    edtsql->setText(m_settings.historyPath);
    edcsql->setText(m_settings.commonSqlPath);
    edmqty->setText(QString::number(m_settings.compareDepth));
    edfetchrows->setText(QString::number(m_settings.fetchRows));
}

// Each call fills row m_row of the grid (label, box, optional Help button) and then advances it,
// so the order of calls is the order on screen. Boxes are read-only, so their values change only
// through askNewValue.
QLineEdit* Tfmpreferences::addRow(const char* labelName, const QString& caption, const char* boxName, int helpIndex)
{
    auto* label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(labelName));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(boxName));
    edit->setReadOnly(true);
    label->setBuddy(edit);
    m_grid->addWidget(label, m_row, 0);
    m_grid->addWidget(edit, m_row, 1);
    if (helpIndex >= 0) {
        auto* help = new QPushButton(QStringLiteral("Help"), this);
        help->setObjectName(QStringLiteral("bthelp%1").arg(helpIndex));
        // helpIndex is captured by value, so each Help button asks about its own box.
        connect(help, &QPushButton::clicked, this, [this, helpIndex] { askNewValue(helpIndex); });
        m_grid->addWidget(help, m_row, 2);
    }
    ++m_row;
    return edit;
}

QLineEdit* Tfmpreferences::box(int index) const
{
    // Positions follow the help indexes passed to addRow. Any other index yields nullptr, and
    // askNewValue then does nothing.
    QLineEdit* const boxes[] = {edtsql, edcsql, edmqty, edfetchrows};
    return (index >= 0 && index < 4) ? boxes[index] : nullptr;
}

void Tfmpreferences::askNewValue(int index)
{
    QLineEdit* edit = box(index);
    if (!edit)
        return;
    // Indexes 2 and 3 hold numbers, 0 and 1 file names.
    const bool isNumber = index >= 2;
    const QString prompt = isNumber
        ? MessageText("fmdbinfo.msg0", "Please Input a Number:")
        : MessageText("fmdbinfo.msg1", "Please Input the New File Name:");
    QString answer = edit->text();
    // The box's current text is the starting answer; cancelling the input box changes nothing.
    if (!DialogService::instance().inputBox(QString(), prompt + QStringLiteral("     "), answer))
        return;
    const QString trimmed = Ttools01::TrimText(answer);
    // An answer that is blank after trimming is ignored, so a box is never emptied this way.
    if (trimmed.isEmpty())
        return;
    if (!isNumber) {
        // File names keep the answer untrimmed; only the emptiness test used the trimmed form.
        edit->setText(answer);
        return;
    }
    bool ok = false;
    const int number = trimmed.toInt(&ok);
    if (!ok) {
        ShowError(QStringLiteral("'%1' is not a valid integer value").arg(trimmed), QStringLiteral("Error"));
        return;
    }
    // Depth accepts 0 to 9, and fetch rows accepts -1 or 30 to 300. For fetch rows, 25 parses but
    // is dropped without any message, while 'abc' shows the error above.
    const bool accepted = index == 2 ? (number >= 0 && number <= 9) : (number == -1 || (number >= 30 && number <= 300));
    if (accepted)
        edit->setText(QString::number(number));
}

void Tfmpreferences::apply()
{
    const QString files = QStringLiteral("files");
    const QString var = QStringLiteral("Var");
    // A setting is written only when its box differs from the stored value. The two file paths go
    // under section "files" and the two numbers under "Var".
    if (edtsql->text() != m_settings.historyPath) {
        m_settings.historyPath = edtsql->text();
        Ttools01::WriteValue(m_document, files, QStringLiteral("ExecutedSQL"), m_settings.historyPath);
    }
    if (edcsql->text() != m_settings.commonSqlPath) {
        m_settings.commonSqlPath = edcsql->text();
        Ttools01::WriteValue(m_document, files, QStringLiteral("commonsql"), m_settings.commonSqlPath);
    }
    // Numbers are compared as text against QString::number of the stored value. The box only ever
    // gets text from QString::number, so an unchanged value compares equal.
    if (edfetchrows->text() != QString::number(m_settings.fetchRows)) {
        m_settings.fetchRows = edfetchrows->text().toInt();
        Ttools01::WriteValue(m_document, var, QStringLiteral("fetchrows"), edfetchrows->text());
    }
    if (edmqty->text() != QString::number(m_settings.compareDepth)) {
        m_settings.compareDepth = edmqty->text().toInt();
        Ttools01::WriteValue(m_document, var, QStringLiteral("SQLMAX"), edmqty->text());
    }
    // accept() runs even when nothing changed.
    accept();
}
