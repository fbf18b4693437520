/*
 * Reads a SQLite file through one connection that is opened read-only and also set to query_only.
 * Each method prepares its statement anew, or hands the database to read_store. OthersChangeCount
 * reports the file's data_version, which a watch compares from one poll to the next.
 */
#include "core/records/engine/SqliteReadStore.h"

#include <utility>

#include "core/records/database/SqliteDatabase.h"

SqliteReadStore::SqliteReadStore(std::unique_ptr<SqliteDatabase> db) : db_(std::move(db)) {}

SqliteReadStore::~SqliteReadStore() = default;

Result<std::unique_ptr<ReadStore>> SqliteReadStore::Open(const QString& path) {
  ASSIGN_OR_RETURN(std::unique_ptr<SqliteDatabase> db, SqliteDatabase::OpenReadOnly(path));
  RETURN_IF_FAILED(
      db->Execute("PRAGMA query_only = ON", QStringLiteral("could not be opened for reading")));
  return std::unique_ptr<ReadStore>(new SqliteReadStore(std::move(db)));
}

Result<QList<CommandRecord>> SqliteReadStore::Tests(int limit) {
  QList<CommandRecord> tests;
  ASSIGN_OR_RETURN(SqliteStatement select,
                   SqliteStatement::Prepare(*db_,
                                            "SELECT CmdID, CommandDetail0, CommandDetail1, "
                                            "Instructions FROM Commands ORDER BY rowid LIMIT ?1"));
  // In SQLite a limit of -1 means no limit: Tests(0) binds -1 and returns every row, while
  // Tests(5) binds 5 and returns at most five.
  select.Bind(1, std::int64_t{limit > 0 ? limit : -1});
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, select.Step());
    // Step gives false once the last row has been read.
    if (!row) break;
    tests.append({select.Text(0), select.Text(1), select.Text(2), select.Text(3)});
  }
  return tests;
}

Result<qint64> SqliteReadStore::TestCount() {
  ASSIGN_OR_RETURN(SqliteStatement select,
                   SqliteStatement::Prepare(*db_, "SELECT count(*) FROM Commands"));
  // count(*) always yields exactly one row, so only a failure matters here; the row flag is not
  // needed.
  RETURN_IF_FAILED(select.Step());
  return static_cast<qint64>(select.Int64(0));
}

Result<std::optional<CommandRecord>> SqliteReadStore::Test(const QString& id) {
  // Ordering by rowid with LIMIT 1 picks the earliest-inserted row when several rows share an id.
  ASSIGN_OR_RETURN(SqliteStatement select,
                   SqliteStatement::Prepare(*db_,
                                            "SELECT CmdID, CommandDetail0, CommandDetail1, "
                                            "Instructions FROM Commands WHERE CmdID = ?1 "
                                            "ORDER BY rowid LIMIT 1"));
  select.Bind(1, id);
  ASSIGN_OR_RETURN(const bool row, select.Step());
  // An id with no row gives an empty optional, not a failure.
  if (!row) return std::optional<CommandRecord>();
  return std::optional<CommandRecord>(
      CommandRecord{select.Text(0), select.Text(1), select.Text(2), select.Text(3)});
}

Result<QList<change_history::Entry>> SqliteReadStore::History(const std::optional<QString>& id,
                                                              int newest) {
  return read_store::History(*db_, id, newest);
}

Result<QList<load_records::LoadRecord>> SqliteReadStore::Loads(const load_records::Query& query) {
  return read_store::Loads(*db_, query);
}

Result<std::optional<std::int64_t>> SqliteReadStore::OthersChangeCount() {
  // SQLite's data_version is kept per connection and changes only when another connection commits,
  // so this store's own statements never move it.
  ASSIGN_OR_RETURN(SqliteStatement pragma, SqliteStatement::Prepare(*db_, "PRAGMA data_version"));
  RETURN_IF_FAILED(pragma.Step());
  return std::optional<std::int64_t>(pragma.Int64(0));
}
