#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/records/database/CommandRecord.h"
#include "support/StationDir.h"

// Helpers for the library tool's tests: databases written field by field (a null QString is a
// field without a value), the tool run in-process, and the history read back.
namespace library_test {

inline constexpr const char* kHeaderLine = "CmdID,CommandDetail0,CommandDetail1,Instructions\r\n";

// A station whose database holds these records in rowid order; a null QString field is stored
// as NULL, an empty one as empty text. With_history false makes a database from before the
// change history.
void WriteStation(const StationDir& dir, const QList<CommandRecord>& records,
                  bool with_history = true);

// The raw fields of table Commands in rowid order: "NULL" for a field without a value, the text
// in quotes otherwise, so that NULL and empty text differ.
QStringList RawRows(const QString& database_path);

// The history rows as "Action|CmdID|ChangedFields|Via", oldest first.
QStringList HistoryRows(const QString& database_path);

struct ToolRun {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// Runs the tool's command in-process with the given standard input, as it is given.
ToolRun RunTool(const QStringList& arguments, const QByteArray& in = {});
// The same on the station in dir, given as the tool's --station.
ToolRun RunTool(const StationDir& dir, const QStringList& arguments, const QByteArray& in = {});

}  // namespace library_test
