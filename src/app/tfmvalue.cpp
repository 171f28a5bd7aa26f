#include "app/tfmvalue.h"

#include "app/dialogs.h"
#include "app/translateform.h"
#include "platform/textfile.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfmvalue::Tfmvalue(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmvalue"));
    setWindowTitle(QStringLiteral("Value"));
    edvalue = new QPlainTextEdit(this);
    edvalue->setObjectName(QStringLiteral("edvalue"));
    edvalue->setLineWrapMode(QPlainTextEdit::NoWrap);
    edvalue->setReadOnly(true);

    bt1 = new QPushButton(QStringLiteral("&Save"), this);
    bt1->setObjectName(QStringLiteral("bt1"));
    btupdate = new QPushButton(QStringLiteral("&Update"), this);
    btupdate->setObjectName(QStringLiteral("btupdate"));
    btupdate->setEnabled(false);
    bt3 = new QPushButton(QStringLiteral("&Close"), this);
    bt3->setObjectName(QStringLiteral("bt3"));
    bt3->setDefault(true);
    connect(bt1, &QPushButton::clicked, this, &Tfmvalue::save);
    connect(btupdate, &QPushButton::clicked, this, [this] {
        m_updated = true;
        accept();
    });
    connect(bt3, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bt1);
    buttons->addWidget(btupdate);
    buttons->addWidget(bt3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edvalue);
    layout->addLayout(buttons);
    resize(560, 360);
    TranslateForm(this);
}

void Tfmvalue::setText(const QString& text)
{
    edvalue->setPlainText(text);
}

QString Tfmvalue::text() const
{
    return edvalue->toPlainText();
}

void Tfmvalue::setEditable(bool editable)
{
    edvalue->setReadOnly(!editable);
}

void Tfmvalue::setUpdateEnabled(bool enabled)
{
    btupdate->setEnabled(enabled);
}

void Tfmvalue::save()
{
    const QString path = DialogService::instance().saveFileName(bt1->text().remove(QLatin1Char('&')), QString(),
                                                                 QStringLiteral("All Files (*)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!platform::writeLines(path, platform::splitLines(text()), platform::FileMode::Document, &error))
        ShowError(error, QStringLiteral("Error"));
}
