#pragma once
// The start-up and shut-down chores that need no window: lock files, the settings file, the exit log.
#include "app/appsettings.h"

#include <QString>

namespace startup {

// Deletes the stale lock files PDOXUSRS.LCK and PARADOX.LCK from the program folder.
void DeleteLockFiles(const QString& programFolder);

// Writes the settings document at a confirmed exit; a failure goes to the error log. A settings
// file that could not be read at start-up is left as it is: the document lacks its contents.
void SaveSettingsAtExit(const KeyDocument& document, const AppSettings& settings);

// Appends the exit log to program folder + Quillmate.log when anything was logged.
// Returns the failure's text, empty on success.
QString WriteExitLog(const QString& programFolder);

} // namespace startup
