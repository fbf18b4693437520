/*
 * Hands out the PostgreSQL library's table, library exchange, read store and watch, each opened on
 * the engine's location, and runs the station's start-up preparations and its load writes. The
 * start-up steps go through Connection, which prefers the pool's connection; AddLoad keeps a
 * connection of its own across loads, and ReadLoads logs in afresh on every call.
 */
#include "core/records/engine/PgEngine.h"

#include <utility>

#include "core/records/LibrarySchema.h"
#include "core/records/PgCommandsTable.h"
#include "core/records/database/PgConnection.h"
#include "core/records/engine/LibraryWatch.h"
#include "core/records/engine/PgReadStore.h"
#include "core/records/exchange/PgTableExchange.h"
#include "core/records/history/ChangeHistory.h"

PgEngine::PgEngine(QString location, PgConnectionPool* pool)
    : location_(std::move(location)), pool_(pool) {}

// With a pool, the pool's Open decides which connection is returned; without one, every call logs
// in again, and the returned pointer alone owns that connection, which closes when the caller lets
// it go.
Result<std::shared_ptr<PgConnection>> PgEngine::Connection() const {
  // On the connection the station's views hold, rather than one more log-in.
  if (pool_ != nullptr) return pool_->Open(location_);
  ASSIGN_OR_RETURN(std::unique_ptr<PgConnection> own, PgConnection::Open(location_));
  return std::shared_ptr<PgConnection>(std::move(own));
}

Result<std::unique_ptr<CommandsTable>> PgEngine::OpenTable() const {
  ASSIGN_OR_RETURN(std::unique_ptr<CommandsTable> table, PgCommandsTable::Open(location_, pool_));
  return table;
}

Result<std::unique_ptr<TableExchange>> PgEngine::OpenLibrary() const {
  ASSIGN_OR_RETURN(std::unique_ptr<TableExchange> library, PgTableExchange::Open(location_));
  return library;
}

Result<std::unique_ptr<ReadStore>> PgEngine::OpenReadStore() const {
  return PgReadStore::Open(location_);
}

std::unique_ptr<ChangeWatch> PgEngine::OpenWatch(WatchRequest request) const {
  return std::make_unique<LibraryWatch>(location_, std::move(request.channels));
}

void PgEngine::RenewNotifications() const {
  // The outcome is discarded: a failed log-in or renewal leaves the notifications as they are, and
  // start-up goes on.
  if (const auto connection = Connection()) (void)library_schema::RenewNotices(**connection);
}

Result<void> PgEngine::PrepareHistory() const {
  const Result<std::shared_ptr<PgConnection>> connection = Connection();
  // A failed connection is passed to WithoutHistory, so the caller gets what that function makes
  // of the failure rather than the bare connection error.
  if (!connection) return change_history::WithoutHistory(connection.Failure());
  return change_history::PrepareForStation(**connection);
}

Result<void> PgEngine::PrepareLoadRecords() const {
  // On the views' connection when the engine has the station's pool: no log-in of its own.
  ASSIGN_OR_RETURN(const auto connection, Connection());
  return load_records::PrepareForStation(*connection);
}

Result<void> PgEngine::AddLoad(const load_records::LoadRecord& record) const {
  // The first load, or the first after a failed one, logs in; later loads reuse this connection.
  if (!load_connection_) {
    ASSIGN_OR_RETURN(std::unique_ptr<PgConnection> own, PgConnection::Open(location_));
    load_connection_ = std::move(own);
  }
  Result<void> added = load_records::Add(*load_connection_, record);
  // Any failure drops the connection, so one broken by the failure is not used again: after a
  // failed load, the next AddLoad logs in afresh.
  if (!added) load_connection_.reset();
  return added;
}

Result<QList<load_records::LoadRecord>> PgEngine::ReadLoads(
    const load_records::Query& query) const {
  ASSIGN_OR_RETURN(const auto connection, PgConnection::Open(location_));
  ASSIGN_OR_RETURN(const bool present, load_records::IsPresent(*connection));
  // A library without the table of loads gives an empty list, not a failure.
  if (!present) return QList<load_records::LoadRecord>{};
  return load_records::Read(*connection, query);
}
