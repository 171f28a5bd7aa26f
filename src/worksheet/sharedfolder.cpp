/*
 * Shows a one-time notice at start-up when the recovery store reports another live run in the same
 * folder.
 */
#include "worksheet/sharedfolder.h"

#include "app/dialogs.h"
#include "app/language.h"
#include "worksheet/recoverystore.h"

bool NoticeOtherInstance(const RecoveryStore& store)
{
    // No notice and false when no other run is alive.
    if (!store.otherRunAlive())
        return false;
    DialogService::instance().inform(
        MessageText("fmmain.otherinstance",
                    "Another Quillmate is running in this working folder (<1>). Both use the same settings file: "
                    "at exit each writes back only the settings it changed, so neither loses the other's.")
            .replace(QLatin1String("<1>"), store.folder()));
    return true;
}
