#include "core/loading/ActionsLog.h"

#include "core/text/TimeText.h"

QString HeaderLine(int slot_number, const QString& test_id, const QTime& time) {
  return QStringLiteral("Input: Interface %1 ").arg(slot_number) + test_id + QLatin1Char(' ') +
         LongTimeText(time);
}

QString CommandLogLine(const QString& command) { return QStringLiteral("         ") + command; }
