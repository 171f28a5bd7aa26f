/*
 * Implements ScriptedDialogs as the installed DialogService for its lifetime. Each dialog request
 * is appended to m_shown as a kind, a text and a title. Questions, choices, input boxes and file
 * dialogs take their answers from queues, in order. When a queue is empty, the request fails the
 * running test and a neutral answer is returned instead.
 */
#include "scripteddialogs.h"

#include <gtest/gtest.h>

ScriptedDialogs::ScriptedDialogs()
{
    DialogService::install(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    // Uninstalls itself so that no dialog reaches this object once it is gone.
    DialogService::install(nullptr);
}

QList<ScriptedDialogs::Shown> ScriptedDialogs::shownOf(const QString& kind) const
{
    QList<Shown> out;
    for (const Shown& s : m_shown)
        if (s.kind == kind)
            out.append(s);
    return out;
}

void ScriptedDialogs::showError(const QString& message, const QString& title)
{
    m_shown.append({QStringLiteral("error"), message, title});
}

void ScriptedDialogs::inform(const QString& message)
{
    m_shown.append({QStringLiteral("inform"), message, QString()});
}

DialogService::Answer ScriptedDialogs::ask(const QString& message, bool withCancel)
{
    m_shown.append({QStringLiteral("ask"), message, QString()});
    if (m_answers.isEmpty()) {
        ADD_FAILURE() << "unexpected question: " << message.toStdString();
        // With no scripted answer, Cancel is returned when the question offers it, and No
        // otherwise.
        return withCancel ? Answer::Cancel : Answer::No;
    }
    return m_answers.takeFirst();
}

int ScriptedDialogs::choose(const QString& message, const QStringList& captions, int escape)
{
    // The captions fill the title slot joined by '|', so {"Yes","No"} is recorded as "Yes|No".
    m_shown.append({QStringLiteral("choose"), message, captions.join(QLatin1Char('|'))});
    if (m_choices.isEmpty()) {
        ADD_FAILURE() << "unexpected question: " << message.toStdString();
        return escape;
    }
    return m_choices.takeFirst();
}

bool ScriptedDialogs::inputBox(const QString& title, const QString& prompt, QString& value)
{
    m_shown.append({QStringLiteral("input"), prompt, title});
    if (m_inputs.isEmpty()) {
        ADD_FAILURE() << "unexpected input box: " << prompt.toStdString();
        return false;
    }
    const QString text = m_inputs.takeFirst();
    // Texts and ok flags are taken in pairs. A refused box leaves value untouched and returns
    // false.
    const bool ok = m_inputOk.takeFirst();
    if (ok)
        value = text;
    return ok;
}

QString ScriptedDialogs::nextFile(const QString& kind, const QString& title)
{
    // File dialogs are recorded with kind "open" or "save" and an empty message.
    m_shown.append({kind, QString(), title});
    if (m_files.isEmpty()) {
        ADD_FAILURE() << "unexpected file dialog: " << title.toStdString();
        return {};
    }
    return m_files.takeFirst();
}

QString ScriptedDialogs::openFileName(const QString& title, const QString&, const QString&)
{
    return nextFile(QStringLiteral("open"), title);
}

QString ScriptedDialogs::saveFileName(const QString& title, const QString&, const QString&)
{
    return nextFile(QStringLiteral("save"), title);
}
