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
  QString path_;
  // The connection the loads are added through, kept from the first load on: opening the file
  // and reading its schema cost more than the row. Used by one thread at a time.
  mutable std::unique_ptr<SqliteDatabase> load_db_;
};
