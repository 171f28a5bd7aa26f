/*
 * Implements the dialog service with Qt message boxes, input and file dialogs and the error
 * window, each parented to the active window. instance() returns the installed service when one is
 * set, otherwise a single WidgetDialogs. This lets install() redirect every call made through
 * ShowError, AskYesNo and the service. Passing nullptr to install brings the widget dialogs back.
 */
#include "app/widgetdialogs.h"

#include "app/tfmerror.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

DialogService* g_installed = nullptr;

QWidget* dialogParent()
{
    // With no active window this is null, and the dialogs open as top-level windows.
    return QApplication::activeWindow();
}

const QString kTitle = QStringLiteral("Quillmate for Oracle");

} // namespace

DialogService& DialogService::instance()
{
    // The function-local static is built on first use and lives until exit. An installed service
    // is not owned here, and install does not delete the previous one.
    static WidgetDialogs real;
    return g_installed ? *g_installed : real;
}

void DialogService::install(DialogService* service)
{
    g_installed = service;
}

void ShowError(const QString& message, const QString& title)
{
    DialogService::instance().showError(message, title);
}

DialogService::Answer AskYesNo(const QString& message, bool withCancel)
{
    return DialogService::instance().ask(message, withCancel);
}

void WidgetDialogs::showError(const QString& message, const QString& title)
{
    Tfmerror window(message, title, dialogParent());
    window.exec();
}

void WidgetDialogs::inform(const QString& message)
{
    QMessageBox::information(dialogParent(), kTitle, message);
}

DialogService::Answer WidgetDialogs::ask(const QString& message, bool withCancel)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel)
        buttons |= QMessageBox::Cancel;
    // Yes is the default button.
    const auto answer = QMessageBox::information(dialogParent(), kTitle, message, buttons, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return Answer::Yes;
    if (answer == QMessageBox::No)
        return Answer::No;
    // Any other result counts as Cancel when Cancel is offered, and as No otherwise.
    return withCancel ? Answer::Cancel : Answer::No;
}

int WidgetDialogs::choose(const QString& message, const QStringList& captions, int escape)
{
    // Buttons are added in caption order, so a button's list index is the value returned; the
    // first one is the default.
    QMessageBox box(QMessageBox::Question, kTitle, message, QMessageBox::NoButton, dialogParent());
    QList<QAbstractButton*> buttons;
    for (const QString& caption : captions)
        buttons.append(box.addButton(caption, QMessageBox::ActionRole));
    if (!buttons.isEmpty())
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    // Esc and the close button of the frame both press this one, so neither can pick another.
    if (escape >= 0 && escape < buttons.size())
        box.setEscapeButton(buttons.at(escape));
    box.exec();
    const qsizetype pressed = buttons.indexOf(box.clickedButton());
    // When no listed button was pressed, the escape index comes back exactly as given, even if it
    // is -1 or out of range.
    return pressed < 0 ? escape : int(pressed);
}

bool WidgetDialogs::inputBox(const QString& title, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(dialogParent(), title, prompt, QLineEdit::Normal, value, &ok);
    // value changes only when the user confirms, so on cancel the caller keeps its starting text.
    if (ok)
        value = answer;
    return ok;
}

QString WidgetDialogs::openFileName(const QString& title, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), title, folder, filter);
}

QString WidgetDialogs::saveFileName(const QString& title, const QString& folder, const QString& filter)
{
    // Overwriting is confirmed by the file dialog itself.
    return QFileDialog::getSaveFileName(dialogParent(), title, folder, filter);
}
