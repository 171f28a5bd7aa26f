/*
 * Edits the list of FastSQL shortcut lines, one entry per line, each built by JoinFastSqlLine from
 * a define string and a Shift+F1 to Shift+F12 key. The text passed in is split into lines in ls1.
 * add refuses a key that any existing line already uses, reading each line's key with
 * SplitFastSqlLine. OK passes the CRLF-joined list to the apply callback and accepts; closing the
 * window any other way does not call the callback.
 */
#include "tools/tfmfastsql.h"

#include "app/appsettings.h"
#include "app/dialogs.h"
#include "app/language.h"
#include "app/translateform.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

Tfmfastsql::Tfmfastsql(const QString& list, Apply apply, QWidget* parent)
    : QDialog(parent)
    , m_apply(std::move(apply))
{
    setObjectName(QStringLiteral("fmfastsql"));
    setWindowTitle(QStringLiteral("FastSQL"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* defineLabel = new QLabel(QStringLiteral("Define String:"), this);
    defineLabel->setObjectName(QStringLiteral("Label2"));
    eddstr = new QLineEdit(this);
    eddstr->setObjectName(QStringLiteral("eddstr"));
    defineLabel->setBuddy(eddstr);
    form->addRow(defineLabel, eddstr);
    auto* keyLabel = new QLabel(QStringLiteral("Short Cut:"), this);
    keyLabel->setObjectName(QStringLiteral("Label1"));
    cbsc = new QComboBox(this);
    cbsc->setObjectName(QStringLiteral("cbsc"));
    // Twelve choices, "Shift+F1" to "Shift+F12"; add reads the selected text as the key.
    for (int i = 1; i <= 12; ++i)
        cbsc->addItem(QStringLiteral("Shift+F%1").arg(i));
    keyLabel->setBuddy(cbsc);
    form->addRow(keyLabel, cbsc);
    layout->addLayout(form);

    ls1 = new QListWidget(this);
    ls1->setObjectName(QStringLiteral("ls1"));
    // Lines may end in CRLF, CR or LF, and blank lines are dropped, e.g. "a\r\n\r\nb" gives two
    // items.
    for (const QString& line : list.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts))
        ls1->addItem(line);
    layout->addWidget(ls1, 1);

    btadd = new QPushButton(QStringLiteral("&Add"), this);
    btadd->setObjectName(QStringLiteral("btadd"));
    btrem = new QPushButton(QStringLiteral("&Remove"), this);
    btrem->setObjectName(QStringLiteral("btrem"));
    btclose = new QPushButton(QStringLiteral("&OK"), this);
    btclose->setObjectName(QStringLiteral("btclose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btadd);
    buttons->addWidget(btrem);
    buttons->addStretch();
    buttons->addWidget(btclose);
    layout->addLayout(buttons);
    // Enter in the define-string box adds the entry; it must not close the window with OK.
    btadd->setAutoDefault(false);
    btrem->setAutoDefault(false);
    btclose->setAutoDefault(false);
    connect(eddstr, &QLineEdit::returnPressed, this, &Tfmfastsql::add);
    connect(btadd, &QPushButton::clicked, this, &Tfmfastsql::add);
    connect(btrem, &QPushButton::clicked, this, &Tfmfastsql::remove);
    connect(btclose, &QPushButton::clicked, this, &Tfmfastsql::ok);

    TranslateForm(this);
    resize(520, 380);
}

QString Tfmfastsql::listText() const
{
    QStringList lines;
    for (int i = 0; i < ls1->count(); ++i)
        lines.append(ls1->item(i)->text());
    // Rows are joined with CRLF and no trailing break; an empty list gives an empty string.
    return lines.join(QStringLiteral("\r\n"));
}

void Tfmfastsql::add()
{
    const QString key = cbsc->currentText();
    for (int i = 0; i < ls1->count(); ++i) {
        // Keys are compared without regard to case against the key of every line already in the
        // list.
        if (SplitFastSqlLine(ls1->item(i)->text()).key.compare(key, Qt::CaseInsensitive) == 0) {
            ShowError(MessageText("fmfastsql.keyexist", "Short Cut has been existed!"), QStringLiteral("Error"));
            return;
        }
    }
    // The list is a line per entry: a snippet of several lines is kept on one.
    QString define = eddstr->text();
    // Each run of CR and LF characters becomes one space, e.g. "SELECT *\r\nFROM t" becomes
    // "SELECT * FROM t".
    define.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
    ls1->addItem(JoinFastSqlLine(define, key));
    // The new row becomes the current row, so Remove right away deletes it.
    ls1->setCurrentRow(ls1->count() - 1);
    eddstr->clear();
}

void Tfmfastsql::remove()
{
    // Deleting the item takes it out of the list; when no row is current this deletes nullptr,
    // which does nothing.
    delete ls1->currentItem();
}

void Tfmfastsql::ok()
{
    // An empty list is stored too: removing the last shortcut must be able to stick.
    if (m_apply)
        m_apply(listText());
    accept();
}
