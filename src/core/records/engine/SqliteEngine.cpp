/*
 * Hands out a SQLite file's table, library exchange, read store and polling watch, and runs the
 * start-up preparations and the load writes through one kept connection. Kept opens that
 * connection at first use and sets its busy timeout on each call; DropOnFailure closes it after
 * any failed statement; ReadLoads opens the file read-only anew on each call.
 */
#include "core/records/engine/SqliteEngine.h"

#include <utility>

#include "core/records/SqliteCommandsTable.h"
#include "core/records/database/SqliteDatabase.h"
#include "core/records/engine/SqliteReadStore.h"
#include "core/records/engine/SqliteWatch.h"
#include "core/records/exchange/SqliteTableExchange.h"
#include "core/records/history/ChangeHistory.h"

namespace {

// A load is never kept waiting long for a database another program holds.
constexpr int kLoadBusyWaitMs = 1000;

}  // namespace

SqliteEngine::SqliteEngine(QString path) : path_(std::move(path)) {}

SqliteEngine::~SqliteEngine() = default;

Result<std::unique_ptr<CommandsTable>> SqliteEngine::OpenTable() const {
  ASSIGN_OR_RETURN(std::unique_ptr<CommandsTable> table, SqliteCommandsTable::Open(path_));
  return table;
}

Result<std::unique_ptr<TableExchange>> SqliteEngine::OpenLibrary() const {
  ASSIGN_OR_RETURN(std::unique_ptr<TableExchange> library, SqliteTableExchange::Open(path_));
  return library;
}

Result<std::unique_ptr<ReadStore>> SqliteEngine::OpenReadStore() const {
  return SqliteReadStore::Open(path_);
}

std::unique_ptr<ChangeWatch> SqliteEngine::OpenWatch(WatchRequest request) const {
  return std::make_unique<SqliteWatch>(std::move(request));
}

Result<void> SqliteEngine::PrepareHistory() const {
  // If the file cannot be opened, the failure goes through WithoutHistory; a failed preparation
  // also drops the kept connection.
  const Result<SqliteDatabase*> db = Kept(SqliteDatabase::kBusyTimeoutMs);
  if (!db) return change_history::WithoutHistory(db.Failure());
  return DropOnFailure(change_history::PrepareForStation(**db));
}

Result<void> SqliteEngine::PrepareLoadRecords() const {
  ASSIGN_OR_RETURN(SqliteDatabase* const db, Kept(SqliteDatabase::kBusyTimeoutMs));
  return DropOnFailure(load_records::PrepareForStation(*db));
}

Result<void> SqliteEngine::AddLoad(const load_records::LoadRecord& record) const {
  // A load waits at most kLoadBusyWaitMs for a lock, while the preparations wait
  // SqliteDatabase::kBusyTimeoutMs.
  ASSIGN_OR_RETURN(SqliteDatabase* const db, Kept(kLoadBusyWaitMs));
  return DropOnFailure(load_records::Add(*db, record));
}

Result<SqliteDatabase*> SqliteEngine::Kept(int busy_timeout_ms) const {
  if (!kept_db_) {
    Result<std::unique_ptr<SqliteDatabase>> opened = SqliteDatabase::Open(path_, busy_timeout_ms);
    // A failed open leaves kept_db_ empty, so the next call tries to open the file again.
    if (!opened) return opened.Failure();
    kept_db_ = std::move(opened).Value();
  }
  // The timeout is set on every call because one connection serves both waits: after AddLoad sets
  // 1000 ms, the next PrepareHistory puts kBusyTimeoutMs back.
  kept_db_->SetBusyTimeout(busy_timeout_ms);
  return kept_db_.get();
}

Result<void> SqliteEngine::DropOnFailure(Result<void> done) const {
  if (!done) kept_db_.reset();
  return done;
}

Result<QList<load_records::LoadRecord>> SqliteEngine::ReadLoads(
    const load_records::Query& query) const {
  // This read-only connection is separate from the kept one and closes when the function returns.
  ASSIGN_OR_RETURN(const auto db, SqliteDatabase::OpenReadOnly(path_));
  ASSIGN_OR_RETURN(const bool present, load_records::IsPresent(*db));
  if (!present) return QList<load_records::LoadRecord>{};
  return load_records::Read(*db, query);
}
