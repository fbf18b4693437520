#pragma once

#include "core/records/engine/StoreEngine.h"

class PgConnection;

// A shared test library on a PostgreSQL server.
class PgEngine : public StoreEngine {
 public:
  PgEngine(QString location, PgConnectionPool* pool);

  const QString& Location() const override { return location_; }
  Result<std::unique_ptr<CommandsTable>> OpenTable() const override;
  Result<std::unique_ptr<TableExchange>> OpenLibrary() const override;
  Result<std::unique_ptr<ReadStore>> OpenReadStore() const override;
  std::unique_ptr<ChangeWatch> OpenWatch(WatchRequest request) const override;
  void RenewNotifications() const override;
  Result<void> PrepareHistory() const override;
  Result<void> PrepareLoadRecords() const override;
  Result<void> AddLoad(const load_records::LoadRecord& record) const override;
  Result<QList<load_records::LoadRecord>> ReadLoads(
      const load_records::Query& query) const override;

 private:
  // The pool's connection when there is a pool, else one of its own.
  Result<std::shared_ptr<PgConnection>> Connection() const;

  QString location_;
  PgConnectionPool* pool_;
  // The load recorder's own connection, made at its first load and kept for the next ones; a
  // failed load drops it, and the next one connects afresh. Used by one thread at a time.
  mutable std::shared_ptr<PgConnection> load_connection_;
};
