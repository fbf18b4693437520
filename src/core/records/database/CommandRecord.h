#pragma once

#include <QString>

// One row of table Commands. A field without a value reads as empty text.
struct CommandRecord {
  QString CmdID;
  QString CommandDetail0;
  QString CommandDetail1;
  QString Instructions;

  bool operator==(const CommandRecord&) const = default;
};

// The four fields of table Commands, in table order.
inline constexpr const char* kCommandRecordFields[] = {"CmdID", "CommandDetail0", "CommandDetail1",
                                                       "Instructions"};

inline bool IsCommandRecordField(const QString& name) {
  for (const char* field : kCommandRecordFields) {
    if (name == QLatin1String(field)) return true;
  }
  return false;
}
