/*
 * Shows the login dialog over the main window with its settings and picture, and copies the record
 * back only after a successful login.
 */
#include "connection/logindialogservice.h"

#include "app/tfmmain.h"
#include "connection/tfmlogin.h"

int LoginDialogService::login(Tfmmain& main, db::ConnectParams& record)
{
    AppSettings& settings = main.settings();
    Tfmlogin dialog(settings, main.settingsDocument(), main.pictures().picture(settings.pictureNumber), &main);
    dialog.exec();
    // Only outcome 1, set just before accept after a login was stored, fills `record`; cancelling
    // gives 0 and leaves it as it was.
    if (dialog.outcome() == 1)
        record = dialog.record();
    return dialog.outcome();
}
