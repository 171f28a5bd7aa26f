/*
 * Builds the DBMS Output page and drives the server's output through the worksheet context. A
 * click on the box switches output through the context's stored procedure, and getLines reads
 * buffered lines through its session. Both hand their work to m_context.run with a callback that
 * first checks, through a QPointer, that the page still exists. setTicked moves the box without
 * signals, so code that corrects the box never sends a switch to the server itself.
 */
#include "worksheet/outputpage.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "app/worksheetcontext.h"
#include "db/storedproc.h"
#include "worksheet/serveroutput.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

OutputPage::OutputPage(WorksheetContext& context, QWidget* parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("tsdbms"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    ckout = new QCheckBox(QStringLiteral("DBMS Output ON"), this);
    ckout->setObjectName(QStringLiteral("ckout"));
    // Only the user's click switches the server: setting the box from code sends nothing.
    connect(ckout, &QCheckBox::clicked, this, &OutputPage::switchOutput);
    bar->addWidget(ckout);
    auto* label = new QLabel(QStringLiteral("BufferSize:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    bar->addWidget(label);
    edoutsize = new QLineEdit(QStringLiteral("20000"), this);
    edoutsize->setObjectName(QStringLiteral("edoutsize"));
    edoutsize->setMaximumWidth(80);
    bar->addWidget(edoutsize);
    // useActions finds these buttons again by object name, so the names here must match the pairs
    // listed there.
    for (const char* name : {"btoutget", "btoutclear"}) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        bar->addWidget(button);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    edoutput = new QPlainTextEdit(this);
    edoutput->setObjectName(QStringLiteral("edoutput"));
    edoutput->setReadOnly(true);
    // A read-only page keeps no undo history: recording it costs a quarter of a long append.
    edoutput->setUndoRedoEnabled(false);
    layout->addWidget(edoutput, 1);
}

void OutputPage::useActions(const std::function<QAction*(const QString& name)>& action)
{
    // A command the worksheet does not supply leaves its button without an action rather than
    // failing.
    for (auto [button, command] : {std::pair{"btoutget", "acoutget"}, std::pair{"btoutclear", "acoutclear"}}) {
        if (QAction* a = action(QString::fromLatin1(command)))
            findChild<QToolButton*>(QString::fromLatin1(button))->setDefaultAction(a);
    }
}

void OutputPage::resetForSession()
{
    // Unticks quietly first because a new session starts with output off. A local session also
    // gets the box and size field disabled, with a placeholder saying why.
    setTicked(false);
    const bool local = m_context.isLocal();
    edoutsize->setText(serveroutput::DefaultBufferText(m_context.serverVersion()));
    ckout->setEnabled(!local);
    edoutsize->setEnabled(!local);
    edoutput->setPlaceholderText(
        local ? MessageText("fmsql.plnot", "You can not use this function,it's for oracle only!") : QString());
}

bool OutputPage::isOn() const
{
    return ckout->isChecked();
}

QString OutputPage::text() const
{
    return edoutput->toPlainText();
}

void OutputPage::clear()
{
    edoutput->clear();
}

void OutputPage::setTicked(bool on)
{
    // The blocker lasts only to the end of this scope and silences the box's signals while it
    // changes.
    const QSignalBlocker quiet(ckout);
    ckout->setChecked(on);
}

void OutputPage::append(const QString& text)
{
    edoutput->appendPlainText(text);
}

void OutputPage::switchOutput(bool on)
{
    db::StoredProc* proc = m_context.spdbms();
    // Without a stored procedure, or on a local session, the box falls back to off. Only the local
    // case tells the user why.
    if (!proc || m_context.isLocal()) {
        setTicked(false);
        if (m_context.isLocal())
            DialogService::instance().inform(
                MessageText("fmsql.plnot", "You can not use this function,it's for oracle only!"));
        return;
    }
    // Only switching on reads the buffer size. Text the parser refuses unticks the box and is
    // quoted back as typed.
    std::optional<qint64> size;
    if (on && !serveroutput::ParseBufferSize(edoutsize->text(), size)) {
        setTicked(false);
        ShowError(QLatin1Char('\'') + edoutsize->text() + QStringLiteral("' is not a valid integer value"));
        return;
    }
    // The stored procedure and size are captured by value, and the page by QPointer, because the
    // callback may run after the page is gone.
    const bool started = m_context.run(
        [proc, on, size] {
            if (on)
                serveroutput::Enable(*proc, size);
            else
                serveroutput::Disable(*proc);
        },
        [self = QPointer<OutputPage>(this), on](const QString& error) {
            if (!self || error.isEmpty())
                return;
            // The server's state did not change: the box shows it as it is.
            self->setTicked(!on);
            ShowError(error);
        });
    // When the context starts nothing, the click is undone at once, just as a failed switch undoes
    // it.
    if (!started)
        setTicked(!on);
}

bool OutputPage::getLines()
{
    db::Session* session = m_context.session();
    if (!isOn() || !session || m_context.isLocal())
        return false;
    // The worker fills this list and the callback shows it; the shared pointer keeps it alive for
    // whichever of the two finishes last.
    auto lines = std::make_shared<QStringList>();
    return m_context.run([session, lines] { serveroutput::ReadLines(*session, *lines); },
                         [self = QPointer<OutputPage>(this), lines](const QString& error) {
                             if (!self)
                                 return;
                             // One append for the whole batch: a hundred thousand lines lay out once.
                             if (!lines->isEmpty())
                                 self->append(lines->join(QLatin1Char('\n')));
                             // Lines read before a failure are still shown, with the error
                             // appended after them.
                             if (!error.isEmpty())
                                 self->append(error);
                         });
}
