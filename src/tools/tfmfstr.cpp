/*
 * Builds the Format String window and drives it. The constructor lays out the source and options
 * groups. Then reset fills every box with its defaults and the saved format strings, and a
 * non-empty argument overwrites them field by field. Each button runs beforeAction first and then
 * its own step. See Result reads the boxes into FormatItemsOptions, gathers the lines from the
 * typed text or the chosen file, and hands them to TSQLD01::FormatItems. Adding or deleting a
 * format string writes the whole list back to the settings and the settings document at once.
 */
#include "tools/tfmfstr.h"

#include "app/appsettings.h"
#include "app/dialogs.h"
#include "app/language.h"
#include "app/translateform.h"
#include "platform/textfile.h"
#include "tools/formatitems.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Always offered in the list: appended after the saved format strings when none of them equals it
// exactly. It holds the '{', '}' and '<#>' that addTemplate demands of any new entry.
const QString kDefaultTemplate = QStringLiteral("({'<#>'})");
// Section and key under which saveTemplates stores the list in the settings document.
const QString kTemplatesKey = QStringLiteral("formatstring");
const QString kVar = QStringLiteral("Var");
// Oracle takes at most 1,000 expressions in an IN list (ORA-01795).
constexpr int kInListLimit = 1000;

// Sets the object name and returns the same pointer, so a widget can be created, named and
// assigned in one expression.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

// The short boxes for numbers and separators, capped at `width` pixels.
QLineEdit* smallEdit(QWidget* parent, const char* name, int width = 60)
{
    auto* edit = named(new QLineEdit(parent), name);
    edit->setMaximumWidth(width);
    return edit;
}

// Parses the trimmed text as a 64-bit integer, so " 42 " gives 42 while "4x" fails. On failure it
// shows an error quoting the untrimmed text and returns false, with value left at the 0 that
// toLongLong returns.
bool parseNumber(const QLineEdit* box, qint64& value)
{
    bool ok = false;
    value = Ttools01::TrimText(box->text()).toLongLong(&ok);
    if (!ok)
        ShowError(QLatin1Char('\'') + box->text() + QStringLiteral("' is not a valid integer value"));
    return ok;
}

// A count that must fit an int (columns, field number, field order).
bool parseCount(const QLineEdit* box, int& value)
{
    qint64 wide = 0;
    if (!parseNumber(box, wide))
        return false;
    // A value that parses but does not fit an int, such as 3000000000, gets the same message as
    // text that is no number.
    if (wide < INT_MIN || wide > INT_MAX) {
        ShowError(QLatin1Char('\'') + box->text() + QStringLiteral("' is not a valid integer value"));
        return false;
    }
    value = int(wide);
    return true;
}

} // namespace

Tfmfstr::Tfmfstr(WorksheetContext&, const QString& argument, AppSettings& settings, KeyDocument& document,
                 QWidget* parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_document(document)
    , m_argument(argument)
{
    setObjectName(QStringLiteral("fmfstr"));
    setWindowTitle(MessageText("fmfstr.title", "Format String"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(buildSource(), 1);
    top->addWidget(buildSettings(), 1);
    layout->addLayout(top, 1);

    auto* result = named(new QGroupBox(QStringLiteral("Result"), this), "GroupBox3");
    auto* resultLayout = new QVBoxLayout(result);
    edresult = named(new QPlainTextEdit(result), "edresult");
    edresult->setReadOnly(true);
    resultLayout->addWidget(edresult, 1);
    layout->addWidget(result, 1);

    auto* buttons = new QHBoxLayout;
    lanum = named(new QLabel(result), "lanum");
    buttons->addWidget(lanum, 1);
    tbresult = named(new QPushButton(QStringLiteral("&See Result"), this), "tbresult");
    // Every button lambda calls beforeAction before its own step, so the duplicate box is settled
    // before the options are read.
    connect(tbresult, &QPushButton::clicked, this, [this] {
        beforeAction();
        showResult();
    });
    btcopy = named(new QPushButton(QStringLiteral("Co&py"), this), "btcopy");
    // Copy and Close drop auto-default, so of the three push buttons only See Result can become
    // the default that Enter falls back on.
    btcopy->setAutoDefault(false);
    connect(btcopy, &QPushButton::clicked, this, [this] {
        beforeAction();
        // Copies whatever the result box shows without running See Result, so option changes since
        // the last run are not in the copy.
        QApplication::clipboard()->setText(edresult->toPlainText());
    });
    auto* close = named(new QPushButton(QStringLiteral("&Close"), this), "btclose");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(tbresult);
    buttons->addWidget(btcopy);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    resize(760, 560);

    // reset needs the boxes of both groups, so it runs only after both are built. The argument
    // comes after it so that its fields override the defaults.
    reset();
    if (!m_argument.isEmpty())
        applyArgument(m_argument);
}

QWidget* Tfmfstr::buildSource()
{
    auto* group = named(new QGroupBox(QStringLiteral("Source"), this), "GroupBox1");
    auto* layout = new QVBoxLayout(group);
    auto* modes = new QHBoxLayout;
    rb0 = named(new QRadioButton(QStringLiteral("Normal"), group), "rb0");
    rb1 = named(new QRadioButton(QStringLiteral("File"), group), "rb1");
    modes->addWidget(rb0);
    modes->addWidget(rb1);
    modes->addStretch(1);
    layout->addLayout(modes);
    // Going back to Normal clears the text box, which See Result in File mode had filled with the
    // file's lines.
    connect(rb0, &QRadioButton::clicked, this, [this] {
        setFileMode(false);
        edstr->clear();
    });
    // File mode starts the field order at 1, while reset leaves 0. readOptions parses the order
    // box only in File mode.
    connect(rb1, &QRadioButton::clicked, this, [this] {
        setFileMode(true);
        edorder->setText(QStringLiteral("1"));
    });

    // The file row and the order row are wrapped in widgets so that setFileMode can hide or show
    // each as one.
    m_fileRow = new QWidget(group);
    auto* fileRow = new QHBoxLayout(m_fileRow);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->addWidget(named(new QLabel(QStringLiteral("File Name:"), m_fileRow), "la2"));
    edfile = named(new QLineEdit(m_fileRow), "edfile");
    fileRow->addWidget(edfile, 1);
    tbopen = named(new QToolButton(m_fileRow), "tbopen");
    tbopen->setText(QStringLiteral("..."));
    connect(tbopen, &QToolButton::clicked, this, [this] {
        const QString path = DialogService::instance().openFileName(QString(), QString(), QStringLiteral("*.txt"));
        // An empty path leaves the box as it was.
        if (!path.isEmpty())
            edfile->setText(path);
    });
    fileRow->addWidget(tbopen);
    layout->addWidget(m_fileRow);

    m_orderRow = new QWidget(group);
    auto* orderRow = new QHBoxLayout(m_orderRow);
    orderRow->setContentsMargins(0, 0, 0, 0);
    orderRow->addWidget(named(new QLabel(QStringLiteral("Field Order:"), m_orderRow), "laf1"));
    edorder = smallEdit(m_orderRow, "edorder");
    orderRow->addWidget(edorder);
    orderRow->addStretch(1);
    layout->addWidget(m_orderRow);

    auto* separatorRow = new QHBoxLayout;
    separatorRow->addWidget(named(new QLabel(QStringLiteral("Source Separator:"), group), "Label2"));
    edpart = smallEdit(group, "edpart");
    separatorRow->addWidget(edpart);
    separatorRow->addStretch(1);
    layout->addLayout(separatorRow);

    la1 = named(new QLabel(QStringLiteral("String:"), group), "la1");
    layout->addWidget(la1);
    edstr = named(new QPlainTextEdit(group), "edstr");
    edstr->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(edstr, 1);
    return group;
}

QWidget* Tfmfstr::buildSettings()
{
    auto* group = named(new QGroupBox(QStringLiteral("Options"), this), "GroupBox2");
    auto* layout = new QVBoxLayout(group);

    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(named(new QLabel(QStringLiteral("Format String:"), group), "Label4"));
    cbfstr = named(new QComboBox(group), "cbfstr");
    // The list is editable, so a format string can be typed and used without saving it. NoInsert
    // keeps Enter from adding it, so only addTemplate grows the list and saves it.
    cbfstr->setEditable(true);
    cbfstr->setInsertPolicy(QComboBox::NoInsert);
    formatRow->addWidget(cbfstr, 1);
    auto* add = named(new QToolButton(group), "SpeedButton2");
    add->setText(QStringLiteral("+"));
    connect(add, &QToolButton::clicked, this, [this] {
        beforeAction();
        addTemplate();
    });
    auto* remove = named(new QToolButton(group), "SpeedButton1");
    remove->setText(QStringLiteral("-"));
    connect(remove, &QToolButton::clicked, this, [this] {
        beforeAction();
        deleteTemplate();
    });
    formatRow->addWidget(add);
    formatRow->addWidget(remove);
    layout->addLayout(formatRow);

    auto* grid = new QGridLayout;
    grid->addWidget(named(new QLabel(QStringLiteral("Item Separator:"), group), "Label1"), 0, 0);
    edsp = smallEdit(group, "edsp");
    grid->addWidget(edsp, 0, 1);
    grid->addWidget(named(new QLabel(QStringLiteral("Field Number:"), group), "Label3"), 0, 2);
    edfnum = smallEdit(group, "edfnum");
    grid->addWidget(edfnum, 0, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("Columns:"), group), "Label5"), 1, 0);
    edcl = smallEdit(group, "edcl");
    grid->addWidget(edcl, 1, 1);
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);

    ck0 = named(new QCheckBox(QStringLiteral("Delete Duplicate Item"), group), "ck0");
    ck1 = named(new QCheckBox(QStringLiteral("Trim Item"), group), "ck1");
    layout->addWidget(ck0);
    layout->addWidget(ck1);
    auto* containRow = new QHBoxLayout;
    ck2 = named(new QCheckBox(QStringLiteral("Contain String After Changed:"), group), "ck2");
    edcstr = named(new QLineEdit(group), "edcstr");
    containRow->addWidget(ck2);
    containRow->addWidget(edcstr, 1);
    layout->addLayout(containRow);
    ckquote = named(new QCheckBox(QStringLiteral("Double Single Quotes (O'Brien: O''Brien)"), group), "ckquote");
    cksplit = named(new QCheckBox(QStringLiteral("New Frame after 1,000 Items (IN lists)"), group), "cksplit");
    layout->addWidget(ckquote);
    layout->addWidget(cksplit);

    auto* numbers = named(new QGroupBox(QStringLiteral("Auto-incremental(<!>)"), group), "GroupBox4");
    auto* numberRow = new QHBoxLayout(numbers);
    numberRow->addWidget(named(new QLabel(QStringLiteral("Begin:"), numbers), "Label6"));
    edab = smallEdit(numbers, "edab");
    numberRow->addWidget(edab);
    numberRow->addWidget(named(new QLabel(QStringLiteral("End:"), numbers), "Label7"));
    edae = smallEdit(numbers, "edae");
    numberRow->addWidget(edae);
    numberRow->addWidget(named(new QLabel(QStringLiteral("Step:"), numbers), "Label8"));
    edas = smallEdit(numbers, "edas");
    numberRow->addWidget(edas);
    numberRow->addStretch(1);
    layout->addWidget(numbers);
    layout->addStretch(1);
    return group;
}

// Rebuilds the list from the saved text, one entry per line, skipping lines that are blank after
// trimming and exact repeats. Example: saved lines A, (blank), A, B give A, B and then the
// default. The first entry is selected, and every box gets its default.
void Tfmfstr::reset()
{
    cbfstr->clear();
    for (const QString& saved : platform::splitLines(m_settings.formatString)) {
        if (!Ttools01::TrimText(saved).isEmpty() && cbfstr->findText(saved, Qt::MatchExactly) < 0)
            cbfstr->addItem(saved);
    }
    if (cbfstr->findText(kDefaultTemplate, Qt::MatchExactly) < 0)
        cbfstr->addItem(kDefaultTemplate);
    cbfstr->setCurrentIndex(0);
    edresult->clear();
    edfile->clear();
    edstr->clear();
    edpart->clear();
    edcstr->clear();
    edorder->setText(QStringLiteral("0"));
    edsp->setText(QStringLiteral(","));
    // Columns -1 means no line breaks, as the message in showResult says; 0 is refused there.
    edcl->setText(QStringLiteral("-1"));
    edfnum->setText(QStringLiteral("500"));
    edab->setText(QStringLiteral("1"));
    edae->setText(QStringLiteral("-1"));
    edas->setText(QStringLiteral("1"));
    rb0->setChecked(true);
    setFileMode(false);
}

// Maps the comma-split fields by position. Field 1 picks File (anything but "0") or Normal. Field
// 2 is the file name or the text, and field 3 is the field order in File mode. Fields 4 to 8 are
// source separator, field number, format string, item separator and columns. Fields 9 to 11 set
// the three check boxes ("1" checks). Field 12 is the contain text, and fields 13 to 15 are begin,
// end and step. Field 0 is never read.
void Tfmfstr::applyArgument(const QString& argument)
{
    QStringList f;
    const int count = Ttools01::SplitQuotedFields(argument, QStringLiteral(","), true, 20, f);
    if (count <= 0)
        return;
    // An index past the end reads as empty. A short argument then clears the source separator and
    // contain text, unchecks the boxes, and keeps the reset numbers.
    const auto field = [&f](int i) { return i < f.size() ? f.at(i) : QString(); };
    const auto setIfGiven = [&field](QLineEdit* box, int i) {
        if (!field(i).isEmpty())
            box->setText(field(i));
    };
    // A missing mode field is empty, which is not "0", so it selects File mode.
    const bool file = field(1) != QLatin1String("0");
    (file ? rb1 : rb0)->setChecked(true);
    setFileMode(file);
    if (file) {
        edfile->setText(field(2));
        edorder->setText(field(3));
    } else {
        edstr->setPlainText(field(2));
        // The emptied order box is harmless, because readOptions ignores it outside File mode.
        edorder->clear();
    }
    edpart->setText(field(4));
    // An empty field number would only make See Result fail.
    setIfGiven(edfnum, 5);
    // On an editable combo box this sets the edit text, so a format string not in the list is used
    // without being added.
    if (!field(6).isEmpty())
        cbfstr->setCurrentText(field(6));
    setIfGiven(edsp, 7);
    setIfGiven(edcl, 8);
    // The quote and split boxes are not taken from the argument; they keep their current state.
    ck0->setChecked(field(9) == QLatin1String("1"));
    ck1->setChecked(field(10) == QLatin1String("1"));
    ck2->setChecked(field(11) == QLatin1String("1"));
    edcstr->setText(field(12));
    setIfGiven(edab, 13);
    setIfGiven(edae, 14);
    setIfGiven(edas, 15);
}

// Only the caption is hidden in File mode. The text box stays, since See Result there fills it
// with the file's lines.
void Tfmfstr::setFileMode(bool file)
{
    m_fileRow->setVisible(file);
    m_orderRow->setVisible(file);
    la1->setVisible(!file);
}

// Example: an empty item separator with columns "-1" unchecks Delete Duplicate Item, while columns
// exactly "1" leaves the box as the user set it.
void Tfmfstr::beforeAction()
{
    // Without a separator the items run together: telling duplicates apart is left to the user.
    if (edsp->text().isEmpty() && edcl->text() != QLatin1String("1"))
        ck0->setChecked(false);
}

// Parses in a fixed order and stops at the first bad box, so one error shows at most. The order is
// field order (File mode only), columns, field number, then begin, end and step. Outside File mode
// fieldOrder stays 0. The texts and check states are copied unchanged, and splitAt is the IN-list
// limit or 0.
bool Tfmfstr::readOptions(FormatItemsOptions& options)
{
    const bool file = rb1->isChecked();
    options.fieldOrder = 0;
    if ((file && !parseCount(edorder, options.fieldOrder)) || !parseCount(edcl, options.columns)
        || !parseCount(edfnum, options.fieldNumber) || !parseNumber(edab, options.begin)
        || !parseNumber(edae, options.end) || !parseNumber(edas, options.step))
        return false;
    options.itemSeparator = edsp->text();
    options.sourceSeparator = edpart->text();
    options.containText = edcstr->text();
    options.deleteDuplicates = ck0->isChecked();
    options.trim = ck1->isChecked();
    options.contain = ck2->isChecked();
    options.doubleQuotes = ckquote->isChecked();
    options.splitAt = cksplit->isChecked() ? kInListLimit : 0;
    return true;
}

void Tfmfstr::showResult()
{
    FormatItemsOptions options;
    // A bad box stops here before any file is read, leaving the previous result and count on
    // screen.
    if (!readOptions(options))
        return;
    QStringList lines;
    if (rb1->isChecked()) {
        QString error;
        // The file is read with the current legacy code page. A read failure shows its message and
        // keeps the old result.
        if (!platform::readLines(edfile->text(), platform::TextOrigin::Foreign, lines, &error,
                                 CurrentLegacyCodePage())) {
            ShowError(error);
            return;
        }
        // The read lines replace the typed text, so the source box shows what was formatted.
        edstr->setPlainText(lines.join(QLatin1Char('\n')));
    } else {
        lines = platform::splitLines(edstr->toPlainText());
    }
    // The edit text of the list is the format used, whether it was typed or selected.
    const FormattedItems out = TSQLD01::FormatItems(lines, cbfstr->currentText(), options);
    // A refused setting shows its message and leaves the previous result and count untouched.
    if (out.refused == FormattedItems::Refusal::NumberEndZero) {
        ShowError(MessageText("fmfstr.endzero", "The End of the automatic number (<!>) can not be 0!"));
        return;
    }
    if (out.refused == FormattedItems::Refusal::NoColumns) {
        ShowError(MessageText("fmfstr.columnszero", "Columns can not be 0: use -1 for no line breaks."));
        return;
    }
    edresult->setPlainText(out.text);
    // The count comes from the formatter, not from the number of source lines.
    lanum->setText(QString::number(out.count) + QStringLiteral(" item(s)!"));
}

// A cancelled input box does nothing. The check runs on the untrimmed answer: "IN (<#>)" is
// refused for lacking braces. Trimming comes before the duplicate test, so " x{<#>} " matches an
// existing "x{<#>}" and is dropped without a message. A new entry is appended, selected and saved
// at once.
void Tfmfstr::addTemplate()
{
    QString answer;
    if (!DialogService::instance().inputBox(QString(),
                                            MessageText("fmfstr.input", "Please input the format string:"), answer))
        return;
    if (!answer.contains(u'{') || !answer.contains(u'}') || !answer.contains(QLatin1String("<#>"))) {
        ShowError(MessageText("fmfstr.missing", "Missing '{','}' or '<#>'"));
        return;
    }
    answer = Ttools01::TrimText(answer);
    if (cbfstr->findText(answer, Qt::MatchExactly) >= 0)
        return;
    cbfstr->addItem(answer);
    cbfstr->setCurrentIndex(cbfstr->count() - 1);
    saveTemplates();
}

void Tfmfstr::deleteTemplate()
{
    const int index = cbfstr->findText(cbfstr->currentText(), Qt::MatchExactly);
    // A text typed in but never added is in no list: there is nothing to delete.
    if (index < 0)
        return;
    // Deleting the default removes it only until the next reset, which appends it again.
    cbfstr->removeItem(index);
    cbfstr->setCurrentIndex(-1);
    cbfstr->setEditText(QString());
    saveTemplates();
}

QStringList Tfmfstr::templates() const
{
    QStringList items;
    for (int i = 0; i < cbfstr->count(); ++i)
        items.append(cbfstr->itemText(i));
    return items;
}

void Tfmfstr::saveTemplates()
{
    // The shared settings and the settings document get the same CR LF-joined text. The order
    // saved is the list order, which reset restores.
    m_settings.formatString = templates().join(QLatin1String("\r\n"));
    Ttools01::WriteValue(m_document, kVar, kTemplatesKey, m_settings.formatString);
}

void Tfmfstr::showEvent(QShowEvent* event)
{
    // TranslateForm runs on every show event, before the base class handles it.
    TranslateForm(this);
    QDialog::showEvent(event);
}
