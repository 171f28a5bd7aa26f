/*
 * Builds a modal message window with a group box and a default Close button that accepts the
 * dialog. The group box carries the caller's title, or "Message" when that is empty, and holds a
 * read-only editor showing the message in red. message() and title() read the text back from those
 * widgets.
 */
#include "app/tfmerror.h"

#include "app/translateform.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfmerror::Tfmerror(const QString& message, const QString& title, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmerror"));
    setWindowTitle(QStringLiteral("Quillmate for Oracle"));
    // The window is not deleted when it closes, so the caller can still call message() and title()
    // after exec() returns.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(560, 320);

    grflag = new QGroupBox(title.isEmpty() ? QStringLiteral("Message") : title, this);
    grflag->setObjectName(QStringLiteral("grflag"));
    edmsg = new QPlainTextEdit(grflag);
    edmsg->setObjectName(QStringLiteral("edmsg"));
    edmsg->setReadOnly(true);
    edmsg->setPlainText(message);
    // Only the editor's own palette copy gets the red text colour; the rest of the window keeps
    // its colours.
    QPalette palette = edmsg->palette();
    palette.setColor(QPalette::Text, Qt::red);
    edmsg->setPalette(palette);
    auto* groupLayout = new QVBoxLayout(grflag);
    groupLayout->setContentsMargins(20, 20, 20, 20);
    groupLayout->addWidget(edmsg);

    // Kept for the language table; the window shows no text of its own here.
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();

    btclose = new QPushButton(QStringLiteral("&Close"), this);
    btclose->setObjectName(QStringLiteral("btclose"));
    btclose->setDefault(true);
    connect(btclose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btclose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grflag);
    layout->addLayout(buttons);

    // Runs once every widget exists; it may retitle the group box, which the next line undoes.
    TranslateForm(this);
    // The title is the caller's, not the language table's.
    grflag->setTitle(title.isEmpty() ? QStringLiteral("Message") : title);
    btclose->setFocus();
}

QString Tfmerror::message() const
{
    return edmsg->toPlainText();
}

QString Tfmerror::title() const
{
    return grflag->title();
}
