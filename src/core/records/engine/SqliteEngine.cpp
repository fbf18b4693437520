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
  const Result<std::unique_ptr<SqliteDatabase>> db = SqliteDatabase::Open(path_);
  if (!db) return change_history::WithoutHistory(db.Failure());
  return change_history::PrepareForStation(**db);
}

Result<void> SqliteEngine::PrepareLoadRecords() const {
  ASSIGN_OR_RETURN(const auto db, SqliteDatabase::Open(path_));
  return load_records::PrepareForStation(*db);
}

Result<void> SqliteEngine::AddLoad(const load_records::LoadRecord& record) const {
  if (!load_db_) {
    Result<std::unique_ptr<SqliteDatabase>> opened = SqliteDatabase::Open(path_, kLoadBusyWaitMs);
    if (!opened) return opened.Failure();
    load_db_ = std::move(opened).Value();
  }
  Result<void> added = load_records::Add(*load_db_, record);
  // The next load opens the file afresh: whatever failed may have been the connection.
  if (!added) load_db_.reset();
  return added;
}

Result<QList<load_records::LoadRecord>> SqliteEngine::ReadLoads(
    const load_records::Query& query) const {
  ASSIGN_OR_RETURN(const auto db, SqliteDatabase::OpenReadOnly(path_));
  ASSIGN_OR_RETURN(const bool present, load_records::IsPresent(*db));
  if (!present) return QList<load_records::LoadRecord>{};
  return load_records::Read(*db, query);
}
