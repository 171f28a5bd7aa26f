#pragma once
// The real dialogs: the error window, message boxes, the input box and the file dialogs.
#include "app/dialogs.h"

class WidgetDialogs : public DialogService {
public:
    void showError(const QString& message, const QString& title) override;
    void inform(const QString& message) override;
    Answer ask(const QString& message, bool withCancel) override;
    int choose(const QString& message, const QStringList& captions, int escape) override;
    bool inputBox(const QString& title, const QString& prompt, QString& value) override;
    QString openFileName(const QString& title, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& title, const QString& folder, const QString& filter) override;
};
