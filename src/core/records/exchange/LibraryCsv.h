#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/records/database/CommandRecord.h"

// The test library as a CSV file: the header CmdID,CommandDetail0,CommandDetail1,Instructions,
// then one record per test in stored order, each field exactly as the database holds it (a field
// without a value is empty).
namespace library_csv {

inline constexpr const char* kHeader = "CmdID,CommandDetail0,CommandDetail1,Instructions";
// What the station's boxes let a person type: an ID longer than its box could never be found or
// added at the station, so it is refused; longer command lines and instructions are only warned of.
inline constexpr int kIdLimit = 50;
inline constexpr int kCommandLineLimit = 100;
inline constexpr int kInstructionsLimit = 200;

QByteArray Header();
QByteArray Row(const CommandRecord& test);

struct ReadResult {
  QList<CommandRecord> tests;  // in file order; empty when there are problems
  QStringList problems;        // "row N, field F: what is wrong", the header counting as row 1
  QStringList warnings;        // the same form, for what is accepted but worth knowing
  bool ok() const { return problems.isEmpty(); }
};

// Checks every row before any is taken: the header, the number of fields, the ID (present, at
// most kIdLimit characters, once in the file) and that every field can be held by the station's
// code page.
ReadResult Read(const QByteArray& bytes);

}  // namespace library_csv
