/*
 * Reads the release banner from V$VERSION and cuts out the text between "RELEASE" and the first
 * point that follows.
 */
#include "worksheet/serverversion.h"

#include "base/ttools01.h"
#include "db/query.h"

const char* const kServerVersionSql =
    "Select substr(banner,instr(upper(banner),'RELEASE')+7,length(banner)) version from V$VERSION where "
    "upper(substr(banner,1,6))='ORACLE'";

QString GetServerMajorVersion(db::Query& query)
{
    query.setSql(QString::fromLatin1(kServerVersionSql));
    query.open();
    QString version = QStringLiteral("9");
    if (!query.eof()) {
        const QString release = query.fieldByName(QStringLiteral("version")).asString();
        // From "Release 11.2.0.1.0" the substring starts at " 11.2.0.1.0", left of the first point
        // gives " 11", trimmed "11"; with no point, left(-1) keeps the whole substring.
        version = Ttools01::TrimText(release.left(release.indexOf(QLatin1Char('.'))));
    }
    query.close();
    return version;
}
