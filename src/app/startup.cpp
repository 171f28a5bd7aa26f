/*
 * Start-up and exit chores that run without a window; each reports failure through the error log,
 * except the exit log, whose failure text is returned to the caller.
 */
#include "app/startup.h"

#include "base/tsqld01.h"

#include <QFile>

namespace startup {

void DeleteLockFiles(const QString& programFolder)
{
    // A missing file is no error; only a file that exists and cannot be removed is logged, one
    // entry for each such file.
    for (const char* name : {"PDOXUSRS.LCK", "PARADOX.LCK"}) {
        QFile file(programFolder + QLatin1String(name));
        if (file.exists() && !file.remove())
            TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("usrinitsysinf:userpic"),
                                 QStringLiteral("Lock File(PDOXUSRS.LCK or PARADOX.LCK) found,delete it failed with messages:")
                                     + file.errorString() + QStringLiteral(",please delete it first!"));
    }
}

void SaveSettingsAtExit(const KeyDocument& document, const AppSettings& settings)
{
    const QString tag = QStringLiteral("FormClose:inilist,lanlist");
    // This runs on every exit after a failed start-up read, logging each time and never touching
    // the file on disk.
    if (settings.settingsUnreadable) {
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), tag,
                             QStringLiteral("Settings file(") + settings.settingsPath
                                 + QStringLiteral(") could not be read at start-up and is left unchanged!"));
        return;
    }
    QString error;
    if (!SaveSettingsDocument(document, settings.settingsAsRead, settings.settingsPath, &error))
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), tag, error);
}

QString WriteExitLog(const QString& programFolder)
{
    QString error;
    if (!ErrorLog::writeExitLog(programFolder + QStringLiteral("Quillmate.log"), &error))
        return error.isEmpty() ? QStringLiteral("Quillmate.log cannot be written") : error;
    return {};
}

} // namespace startup
