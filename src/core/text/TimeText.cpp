#include "core/text/TimeText.h"

#include <QLocale>
#include <QRegularExpression>

QString LongTimeText(const QTime& time) {
  QString format = QLocale::system().timeFormat(QLocale::LongFormat);
  // Qt's long format names the time zone ("t"); the station's log shows the time of day only.
  static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
  format.replace(zone, QStringLiteral(" "));
  return QLocale::system().toString(time, format.trimmed());
}

QString HourMinuteAmPmText(const QTime& time) {
  const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
  return QStringLiteral("%1:%2 %3")
      .arg(hour12, 2, 10, QLatin1Char('0'))
      .arg(time.minute(), 2, 10, QLatin1Char('0'))
      .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
