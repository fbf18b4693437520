#pragma once

#include <memory>

#include "core/records/engine/StoreEngine.h"

class SqliteDatabase;

// A station's tests in a SQLite file.
class SqliteEngine : public StoreEngine {
 public:
  explicit SqliteEngine(QString path);
  ~SqliteEngine() override;

  const QString& Location() const override { return path_; }
  Result<std::unique_ptr<CommandsTable>> OpenTable() const override;
  Result<std::unique_ptr<TableExchange>> OpenLibrary() const override;
  Result<std::unique_ptr<ReadStore>> OpenReadStore() const override;
  std::unique_ptr<ChangeWatch> OpenWatch(WatchRequest request) const override;
  Result<void> PrepareHistory() const override;
  Result<void> PrepareLoadRecords() const override;
  Result<void> AddLoad(const load_records::LoadRecord& record) const override;
  Result<QList<load_records::LoadRecord>> ReadLoads(
      const load_records::Query& query) const override;

 private:
  // The connection this engine's own statements go through (the start's preparations, the
  // loads), opened at first use and kept: opening the file and reading its schema cost more than
  // a row. A failed statement drops it, and the next use opens the file afresh. Used by one
  // thread at a time.
  Result<SqliteDatabase*> Kept(int busy_timeout_ms) const;
  Result<void> DropOnFailure(Result<void> done) const;

  QString path_;
  mutable std::unique_ptr<SqliteDatabase> kept_db_;
};
