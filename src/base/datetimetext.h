#pragma once
// The process-wide date and time texts: dates as year-month-day joined by "-", times as hh:mm:ss.
#include <QDateTime>
#include <QString>

namespace datetimetext {

// "2016-01-20 13:05:09": the form of every date-time the logs write.
QString format(const QDateTime& when);
inline QString now() { return format(QDateTime::currentDateTime()); }

} // namespace datetimetext
