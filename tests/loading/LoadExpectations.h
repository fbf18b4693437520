#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>

#include "core/bus/GpibStatus.h"
#include "core/text/TimeText.h"
#include "support/RecordingGpibBoard.h"

// What a load is expected to leave: the actions-log lines of one slot and the driver calls made.
namespace load_expectations {

using Call = RecordingGpibBoard::Call;

inline const QString kBlanks = QStringLiteral("         ");

// One slot's three log lines, top first: the header, command line 1, command line 2.
inline QStringList Block(int slot, const QString& id, const QString& line1, const QString& line2,
                         const QTime& time) {
  return {QStringLiteral("Input: Interface %1 ").arg(slot) + id + QStringLiteral(" ") +
              LongTimeText(time),
          kBlanks + line1, kBlanks + line2};
}

inline QStringList CallNames(const QList<Call>& calls) {
  QStringList names;
  for (const Call& call : calls) names << call.name;
  return names;
}

inline GpibStatus Status(int ibsta, int iberr, int ibcnt) {
  return {static_cast<std::int16_t>(ibsta), static_cast<std::int16_t>(iberr),
          static_cast<std::int16_t>(ibcnt)};
}

}  // namespace load_expectations
