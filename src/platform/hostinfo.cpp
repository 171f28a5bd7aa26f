#include "platform/hostinfo.h"

#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>

namespace platform {

QString hostName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("Unknow Host!") : name;
}

QString osUserName()
{
    // getpwuid_r keeps this safe if another thread ever asks too.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_name
        && *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("Unknow User!");
}

} // namespace platform
