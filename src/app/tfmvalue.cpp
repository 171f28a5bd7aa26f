/*
 * A modal viewer around a read-only editor control, with Save, Update and Close buttons. setText
 * clears the modified flag, so modified() reports only the user's later edits. Update sets
 * m_updated before accepting, while Close rejects without setting it. Save writes either through a
 * caller-supplied saver function or, when there is none, writes the editor's lines as a text file.
 */
#include "app/tfmvalue.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/translateform.h"
#include "editor/tmyeditor.h"
#include "platform/textfile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Tfmvalue::Tfmvalue(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmvalue"));
    setWindowTitle(QStringLiteral("Value"));
    setSizeGripEnabled(true);
    edvalue = new TmyEditor(this);
    edvalue->setObjectName(QStringLiteral("edvalue"));
    edvalue->SetReadOnly(true);
    edvalue->SetGutterWidth(0);
    edvalue->SetCurrHighlight(false);

    bt1 = new QPushButton(QStringLiteral("&Save"), this);
    bt1->setObjectName(QStringLiteral("bt1"));
    btupdate = new QPushButton(QStringLiteral("&Update"), this);
    btupdate->setObjectName(QStringLiteral("btupdate"));
    // Update starts disabled; a caller turns it on with setUpdateEnabled.
    btupdate->setEnabled(false);
    bt3 = new QPushButton(QStringLiteral("&Close"), this);
    bt3->setObjectName(QStringLiteral("bt3"));
    bt3->setDefault(true);
    connect(bt1, &QPushButton::clicked, this, &Tfmvalue::save);
    connect(btupdate, &QPushButton::clicked, this, [this] {
        // The flag is set before accept(), so it already holds when exec() returns.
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
    layout->addWidget(edvalue, 1);
    layout->addLayout(buttons);
    resize(560, 360);
    TranslateForm(this);
}

void Tfmvalue::setText(const QString& text)
{
    edvalue->SetText(text);
    // The flag is cleared after the text is set, so modified() counts only edits made afterwards.
    edvalue->SetModified(false);
}

QString Tfmvalue::text() const
{
    return edvalue->Text();
}

bool Tfmvalue::modified() const
{
    return edvalue->Modified();
}

void Tfmvalue::setEditable(bool editable)
{
    edvalue->SetReadOnly(!editable);
}

void Tfmvalue::setUpdateEnabled(bool enabled)
{
    btupdate->setEnabled(enabled);
}

void Tfmvalue::setSaver(std::function<QString(const QString&)> saver, const QString& filter)
{
    m_saver = std::move(saver);
    m_saverFilter = filter;
}

void Tfmvalue::save()
{
    // With a saver, the caller's filter is used and the path is passed on as chosen. Without one,
    // a name lacking a suffix gets ".txt", so "notes" becomes "notes.txt".
    const QString filter = m_saver ? m_saverFilter : QStringLiteral("Text files (*.txt);;All files (*)");
    // The dialog title is the Save button's caption without its "&", so it follows the translated
    // caption.
    QString path = DialogService::instance().saveFileName(bt1->text().remove(QLatin1Char('&')), QString(), filter);
    // An empty path ends the save with no message.
    if (path.isEmpty())
        return;
    if (!m_saver && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".txt");
    QString error;
    if (m_saver)
        error = m_saver(path);
    else
        platform::writeLines(path, platform::splitLines(text()), platform::FileMode::Document, &error);
    // Both routes report failure as a non-empty error text; success gets an information box.
    if (!error.isEmpty()) {
        ShowError(error, QStringLiteral("Error"));
        return;
    }
    DialogService::instance().inform(MessageText("fmvalue.saveok", "Save OK!"));
}
