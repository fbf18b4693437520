#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

#include "core/common/Result.h"
#include "core/records/LibraryChange.h"
#include "core/records/database/CommandRecord.h"

// Where a row stands in table Commands: the key that gives the table's natural order (SQLite's
// rowid, the library's generated key) and the ID as stored, absent for a row whose CmdID has no
// value.
struct RowPosition {
  std::int64_t key = 0;
  std::optional<QString> cmd_id;
};

// One row as stored: where it is and its four values, a missing value read as empty text.
struct StoredRow {
  RowPosition position;
  CommandRecord record;
};

// The record a row holds after these changes (by field name) are written into it.
inline CommandRecord Changed(const StoredRow& shown, const std::map<QString, QString>& changes) {
  CommandRecord after = shown.record;
  for (const auto& [field, text] : changes) {
    if (field == QLatin1String("CmdID")) after.CmdID = text;
    if (field == QLatin1String("CommandDetail0")) after.CommandDetail0 = text;
    if (field == QLatin1String("CommandDetail1")) after.CommandDetail1 = text;
    if (field == QLatin1String("Instructions")) after.Instructions = text;
  }
  return after;
}

// The outcome of an insert that first checks for the ID.
struct InsertOutcome {
  std::int64_t key = 0;
  bool inserted = false;  // false: a row with this ID was there already; key is the first of them
};

// Table Commands of one test database, reached through one connection of its own. This is all a
// record view needs of a database engine; each engine (a SQLite file, a PostgreSQL library)
// implements it with the same meaning, so the store rule and the conflict check above it hold
// for every engine alike.
//
// Every failure is a Fault naming the database and what went wrong. Values reach SQL only
// as bound parameters. Each write is one transaction of its own: the three write functions are the
// only places that change rows, and each records its change in the database's change history in
// that same transaction, so that a change and its history row never part.
class CommandsTable {
 public:
  virtual ~CommandsTable() = default;

  // The database as messages name it: a file's full path, or the library's address without
  // credentials.
  virtual QString Name() const = 0;

  // Checks that the database holds table Commands with its four fields and index CmdID.
  virtual Result<void> CheckSchema() = 0;

  // The server session of this connection as change notifications name it, 0 where there is
  // none (a SQLite file).
  virtual int SessionId() const { return 0; }

  // A count that moves whenever another connection (another program, another station on the same
  // file) commits a change to the database, and never for this connection's own; nothing where
  // the engine tells of changes another way (a library's notifications).
  virtual Result<std::optional<std::int64_t>> OthersChangeCount() {
    return std::optional<std::int64_t>();
  }

  // How long a statement waits for another connection that holds the table locked.
  virtual Result<void> SetLockWait(std::chrono::milliseconds wait) = 0;

  virtual Result<std::optional<StoredRow>> Read(std::int64_t key) = 0;
  // The row after this one in natural order (the first without one).
  virtual Result<std::optional<std::int64_t>> NextInNaturalOrder(
      std::optional<std::int64_t> after) = 0;
  // The row after this one in the order of index CmdID: rows without an ID first, then by ID
  // compared character code by character code, equal IDs in natural order.
  virtual Result<std::optional<std::int64_t>> NextInIdOrder(
      const std::optional<RowPosition>& after) = 0;
  // The first row in index order whose ID equals id exactly.
  virtual Result<std::optional<std::int64_t>> SeekId(const QString& id) = 0;
  // The IDs of all rows, in no particular order (the test list sorts them).
  virtual Result<QStringList> AllIds() = 0;
  // The changes to tests that the change history's rows from first to last record, in the order
  // they were made (an import's summary row left out); nothing where the database cannot tell
  // (no history, or an engine that does not name its changes).
  virtual Result<std::optional<QList<LibraryChange>>> RecordedChanges(std::int64_t first,
                                                                      std::int64_t last) {
    static_cast<void>(first);
    static_cast<void>(last);
    return std::optional<QList<LibraryChange>>();
  }

  // Inserts a record, an empty text stored as no value. With check_id, in the same write
  // transaction, first looks for a row with the record's ID and inserts nothing if there is one.
  virtual Result<InsertOutcome> Insert(const CommandRecord& record, bool check_id) = 0;
  // Writes the changed fields (by field name, an empty text stored as no value) into the row at
  // shown.position, but only while that row still holds exactly the values in shown.record.
  // Returns false, changing nothing, when it does not (another connection changed or removed it).
  virtual Result<bool> Update(const StoredRow& shown,
                              const std::map<QString, QString>& changes) = 0;
  // Removes the row at this key if it still holds this ID. Returns false when it does not.
  virtual Result<bool> Delete(const RowPosition& position) = 0;
};
