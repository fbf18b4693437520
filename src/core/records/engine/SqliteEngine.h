#pragma once

#include "core/records/engine/StoreEngine.h"

// A station's tests in a SQLite file.
class SqliteEngine : public StoreEngine {
 public:
  explicit SqliteEngine(QString path);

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
};
