/*
 * Writes a date-time as zero-padded year-month-day and 24-hour hh:mm:ss text.
 */
#include "base/datetimetext.h"

namespace datetimetext {

QString format(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

} // namespace datetimetext
