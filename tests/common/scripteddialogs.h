#pragma once
// A dialog service for tests: records every dialog the code under test opens and answers from a
// script. An unexpected dialog fails the test and is answered No / cancelled.
#include "app/dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

class ScriptedDialogs : public DialogService {
public:
    struct Shown {
        QString kind;    // "error", "inform", "ask", "choose", "input", "open", "save"
        QString message; // message or prompt
        QString title;   // for "choose": the button captions joined by "|"
    };

    // Installs itself for the lifetime of the object.
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    // Queues the answers to the next questions, input boxes and file dialogs, in order.
    void answer(Answer a) { m_answers.append(a); }
    // The button index `choose` returns; pass its `escape` value to stand for Esc or closing the box.
    void choice(int index) { m_choices.append(index); }
    void input(const QString& text) { m_inputs.append(text); m_inputOk.append(true); }
    void cancelInput() { m_inputs.append(QString()); m_inputOk.append(false); }
    void fileName(const QString& path) { m_files.append(path); }

    const QList<Shown>& shown() const { return m_shown; }
    QList<Shown> shownOf(const QString& kind) const;
    void clear() { m_shown.clear(); }

    void showError(const QString& message, const QString& title) override;
    void inform(const QString& message) override;
    Answer ask(const QString& message, bool withCancel) override;
    int choose(const QString& message, const QStringList& captions, int escape) override;
    bool inputBox(const QString& title, const QString& prompt, QString& value) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& filter) override;

private:
    QString nextFile(const QString& kind, const QString& title);

    QList<Shown> m_shown;
    QList<Answer> m_answers;
    QList<int> m_choices;
    QStringList m_inputs;
    QList<bool> m_inputOk;
    QStringList m_files;
};
