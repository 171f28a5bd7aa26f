#pragma once
// Every message box, question, input box and file dialog of the program goes through this service,
// so that tests can install a scripted stand-in and run windows without a blocking modal loop.
#include <QString>
#include <QStringList>

class QWidget;

class DialogService {
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~DialogService() = default;

    // The modal error window with a message and a title ("Error" for errors).
    virtual void showError(const QString& message, const QString& title) = 0;
    // A plain notice (success messages).
    virtual void inform(const QString& message) = 0;
    // An information box with Yes and No (and Cancel when asked for).
    virtual Answer ask(const QString& message, bool withCancel) = 0;
    // A question whose buttons carry the captions given, the first one the default. Returns the
    // index of the button pressed; Esc or closing the box gives `escape`.
    virtual int choose(const QString& message, const QStringList& captions, int escape) = 0;
    // A one-line input box; returns false when cancelled. `value` holds the starting text.
    virtual bool inputBox(const QString& title, const QString& prompt, QString& value) = 0;
    // File dialogs; an empty result means cancelled.
    virtual QString openFileName(const QString& title, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& title, const QString& folder, const QString& filter) = 0;

    // The service in use: the real dialogs unless a test installed another.
    static DialogService& instance();
    // Installs `service` (not owned); nullptr restores the real dialogs.
    static void install(DialogService* service);
};

// Shorthands used across the windows.
void ShowError(const QString& message, const QString& title = QStringLiteral("Error"));
DialogService::Answer AskYesNo(const QString& message, bool withCancel = false);
