/*
 * Builds the calculator dialog: an expression box, two read-only output boxes, a grid of character
 * keys, and Enter, BackSpace, Clear and Close buttons. Every key, BackSpace and Clear change the
 * expression only through setExpression, which also returns focus to the box with the caret at the
 * end. evaluate passes the expression text to Ttools01::CalculateExpression. It shows the
 * formatted value, or the error text when there is one, in edresult2, and the trace in edset2.
 */
#include "tools/tfmcalc.h"

#include "app/language.h"
#include "app/translateform.h"
#include "base/ttools01.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Sets the object name and returns the same pointer with its own type, so a widget can be created,
// named and placed in one expression; keyButton depends on these names.
template <typename T>
T* named(T* object, const QString& name)
{
    object->setObjectName(name);
    return object;
}

// Output boxes are read-only with blue text; evaluate is the only code here that writes them.
QLineEdit* resultBox(QWidget* parent, const char* name)
{
    auto* box = named(new QLineEdit(parent), QString::fromLatin1(name));
    box->setReadOnly(true);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Text, Qt::blue);
    box->setPalette(palette);
    return box;
}

// Placed four per row by i / 4 and i % 4: "789/", "456*", "123-", "0.()", and "+" alone at row 4,
// column 0; the loop stops at the terminating NUL.
const char kKeys[] = "789/456*123-0.()+";

} // namespace

// The context and argument are accepted but not used by this dialog.
Tfmcalc::Tfmcalc(WorksheetContext&, const QString&, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmcalc"));
    setWindowTitle(MessageText("fmcalc.title", "Calculator"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    fields->addWidget(named(new QLabel(QStringLiteral("Expression:"), this), QStringLiteral("Label4")), 0, 0);
    edexp10 = named(new QLineEdit(this), QStringLiteral("edexp10"));
    fields->addWidget(edexp10, 0, 1);
    fields->addWidget(named(new QLabel(QStringLiteral("Result:"), this), QStringLiteral("Label6")), 1, 0);
    edresult2 = resultBox(this, "edresult2");
    fields->addWidget(edresult2, 1, 1);
    fields->addWidget(named(new QLabel(QStringLiteral("Digital Set:"), this), QStringLiteral("Label3")), 2, 0);
    edset2 = resultBox(this, "edset2");
    fields->addWidget(edset2, 2, 1);
    layout->addLayout(fields);

    auto* keys = named(new QGroupBox(QStringLiteral("Key"), this), QStringLiteral("GroupBox3"));
    auto* grid = new QGridLayout(keys);
    for (int i = 0; kKeys[i]; ++i) {
        const QChar key = QLatin1Char(kKeys[i]);
        // Named "key" plus its character, e.g. "key7", which is the name keyButton searches for.
        auto* button = named(new QPushButton(QString(key), keys), QStringLiteral("key") + key);
        button->setAutoDefault(false);
        // Keys never take focus and are never auto-default, so focus stays in the expression box
        // and Enter still reaches btgo10.
        button->setFocusPolicy(Qt::NoFocus);
        // The character is captured by value, and the box text is read at click time, so the key
        // appends to whatever the expression holds then.
        connect(button, &QPushButton::clicked, this, [this, key] { setExpression(edexp10->text() + key); });
        grid->addWidget(button, i / 4, i % 4);
    }
    layout->addWidget(keys);

    auto* buttons = new QHBoxLayout;
    btgo10 = named(new QPushButton(QStringLiteral("E&nter"), this), QStringLiteral("btgo10"));
    btgo10->setDefault(true); // the Enter key in the expression presses it
    connect(btgo10, &QPushButton::clicked, this, &Tfmcalc::evaluate);
    SpeedButton14 = named(new QPushButton(QStringLiteral("&BackSpace"), this), QStringLiteral("SpeedButton14"));
    SpeedButton14->setAutoDefault(false);
    connect(SpeedButton14, &QPushButton::clicked, this, [this] {
        QString text = Ttools01::TrimText(edexp10->text());
        // chop(1) on an empty string leaves it empty, so BackSpace on an empty expression just
        // sets an empty text.
        text.chop(1);
        setExpression(text);
    });
    SpeedButton19 = named(new QPushButton(QStringLiteral("&Clear"), this), QStringLiteral("SpeedButton19"));
    SpeedButton19->setAutoDefault(false);
    connect(SpeedButton19, &QPushButton::clicked, this, [this] { setExpression(QString()); });
    auto* close = named(new QPushButton(QStringLiteral("&Close"), this), QStringLiteral("SpeedButton13"));
    close->setAutoDefault(false);
    // Close rejects the dialog without evaluating.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(btgo10);
    buttons->addWidget(SpeedButton14);
    buttons->addWidget(SpeedButton19);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

QPushButton* Tfmcalc::keyButton(QChar key) const
{
    // Returns nullptr for any character that has no key in kKeys.
    return findChild<QPushButton*>(QStringLiteral("key") + key);
}

void Tfmcalc::evaluate()
{
    QString trace;
    QString error;
    const double value = Ttools01::CalculateExpression(edexp10->text(), trace, error);
    // The value is shown only when no error text was produced; otherwise the error replaces it.
    edresult2->setText(error.isEmpty() ? Ttools01::CalculatedText(value) : error);
    edset2->setText(trace);
}

void Tfmcalc::setExpression(const QString& text)
{
    edexp10->setText(text);
    edexp10->setFocus();
    // The caret goes to the end so further keys or typing continue the expression.
    edexp10->setCursorPosition(int(text.size()));
}

void Tfmcalc::showEvent(QShowEvent* event)
{
    // Runs on every show, before the base class handles the event.
    TranslateForm(this);
    QDialog::showEvent(event);
}
