#pragma once

#include <QString>
#include <QTime>

// The time of day in the system's long time format, without a time-zone name.
QString LongTimeText(const QTime& time);

// "hh:mm AM/PM": two-digit 12-hour hour, two-digit minutes, "AM" or "PM".
QString HourMinuteAmPmText(const QTime& time);
