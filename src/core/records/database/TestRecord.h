#pragma once

#include <QString>

// One row of table Commands. A field without a value reads as empty text.
struct TestRecord {
  QString CmdID;
  QString CommandDetail0;
  QString CommandDetail1;
  QString Instructions;

  bool operator==(const TestRecord&) const = default;
};

// The four fields of table Commands, in table order.
inline constexpr const char* kTestRecordFields[] = {"CmdID", "CommandDetail0", "CommandDetail1",
                                                    "Instructions"};

inline bool IsTestRecordField(const QString& name) {
  for (const char* field : kTestRecordFields) {
    if (name == QLatin1String(field)) return true;
  }
  return false;
}
