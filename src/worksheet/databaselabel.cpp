/*
 * Builds a worksheet's database label.
 */
#include "worksheet/databaselabel.h"

#include <QFileInfo>

QString DatabaseLabel(const db::ConnectParams& record, int number)
{
    const QString server =
        record.kind == db::ConnectParams::Kind::Local ? QFileInfo(record.server).fileName() : record.server;
    QString label = server + QLatin1Char('(') + QString::number(number) + QLatin1Char(')');
    // Server "db:1521/x" with number 3 gives "db_1521/x(3)".
    label.replace(QLatin1Char(':'), QLatin1Char('_'));
    return label;
}
