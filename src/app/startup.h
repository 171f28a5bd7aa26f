#pragma once
// The start-up and shut-down chores that need no window: lock files, the settings file, the exit log.
#include "app/ttools01.h"

#include <QString>

namespace startup {

// Deletes the stale lock files PDOXUSRS.LCK and PARADOX.LCK from the program folder.
void DeleteLockFiles(const QString& programFolder);

// Writes the settings document at a confirmed exit; a failure goes to the error log.
void SaveSettingsAtExit(const KeyDocument& document, const QString& settingsPath);

// Appends the exit log to program folder + Quillmate.log when anything was logged.
// Returns the failure's text, empty on success.
QString WriteExitLog(const QString& programFolder);

} // namespace startup
