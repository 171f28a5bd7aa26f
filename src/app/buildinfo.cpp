/*
 * Reports the version, build date and licence, and for each linked library its name, version and
 * licence. Versions are taken from each library at run time where it offers a call, and from
 * build-time macros otherwise.
 */
#include "app/buildinfo.h"

#include "db/oracle/oracledriver.h"

#include <QDate>
#include <QLocale>
#include <QtGlobal>

#include <freexl.h>
#include <sodium.h>
#include <sqlite3.h>
#include <unicode/uversion.h>
#include <xlsxwriter.h>

namespace buildinfo {

QString Version()
{
    return QStringLiteral(QM_VERSION);
}

QString BuildDate()
{
    // __DATE__ reads "Dec  3 2026"; the compiler takes it from SOURCE_DATE_EPOCH when that is set.
    const QString text = QString::fromLatin1(__DATE__).simplified();
    // The C locale makes the English month abbreviations parse whatever the system locale is;
    // simplified() has already turned "Dec  3" into "Dec 3" so that the "d" format matches. If
    // parsing fails, the raw text is returned.
    const QDate date = QLocale::c().toDate(text, QStringLiteral("MMM d yyyy"));
    return date.isValid() ? date.toString(Qt::ISODate) : text;
}

QList<Component> Components()
{
    // The buffer is zeroed and sized by ICU's own limit for a version string; u_versionToString
    // fills it with the dotted version.
    char icu[U_MAX_VERSION_STRING_LENGTH] = {};
    UVersionInfo icuVersion;
    u_getVersion(icuVersion);
    u_versionToString(icuVersion, icu);
    // The list order is what callers show. The OpenCC, minizip and Tango entries come from build
    // macros, so they state the version built against.
    return {
        {QStringLiteral("Qt"), QString::fromLatin1(qVersion()), QStringLiteral("LGPL-3.0")},
        {QStringLiteral("SQLite"), QString::fromLatin1(sqlite3_libversion()), QStringLiteral("Public domain")},
        {QStringLiteral("ODPI-C"), db::OdpiVersion(), QStringLiteral("UPL-1.0 or Apache-2.0")},
        {QStringLiteral("Oracle Client"), db::OracleClientVersion(), QStringLiteral("Oracle's licence")},
        {QStringLiteral("libxlsxwriter"), QString::fromLatin1(lxw_version()), QStringLiteral("BSD-2-Clause")},
        {QStringLiteral("libsodium"), QString::fromLatin1(sodium_version_string()), QStringLiteral("ISC")},
        {QStringLiteral("OpenCC"), QStringLiteral(QM_OPENCC_VERSION), QStringLiteral("Apache-2.0")},
        {QStringLiteral("ICU"), QString::fromLatin1(icu), QStringLiteral("Unicode-3.0")},
        {QStringLiteral("minizip"), QStringLiteral(QM_MINIZIP_VERSION), QStringLiteral("Zlib")},
        {QStringLiteral("FreeXL"), QString::fromLatin1(freexl_version()), QStringLiteral("MPL-1.1 or GPL-2.0+ or LGPL-2.1+")},
        {QStringLiteral("Tango icons"), QStringLiteral(QM_TANGO_VERSION), QStringLiteral("Public domain")},
    };
}

QString Licence()
{
    return QStringLiteral("MIT");
}

} // namespace buildinfo
