#include "app/startup.h"

#include "app/appsettings.h"
#include "app/tsqld01.h"

#include <QFile>

namespace startup {

void DeleteLockFiles(const QString& programFolder)
{
    for (const char* name : {"PDOXUSRS.LCK", "PARADOX.LCK"}) {
        QFile file(programFolder + QLatin1String(name));
        if (file.exists() && !file.remove())
            TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("usrinitsysinf:userpic"),
                                 QStringLiteral("Lock File(PDOXUSRS.LCK or PARADOX.LCK) found,delete it failed with messages:")
                                     + file.errorString() + QStringLiteral(",please delete it first!"));
    }
}

void SaveSettingsAtExit(const KeyDocument& document, const QString& settingsPath)
{
    QString error;
    if (!SaveSettingsDocument(document, settingsPath, &error))
        TSQLD01::AddErrorLog(QStringLiteral("fmmain"), QStringLiteral("FormClose:inilist,lanlist"), error);
}

QString WriteExitLog(const QString& programFolder)
{
    QString error;
    if (!ErrorLog::writeExitLog(programFolder + QStringLiteral("Quillmate.log"), &error))
        return error.isEmpty() ? QStringLiteral("Quillmate.log cannot be written") : error;
    return {};
}

} // namespace startup
