#pragma once

#include <memory>

#include "core/records/engine/ReadStore.h"

class SqliteDatabase;

// A SQLite file opened read-only, and its connection kept from writing (query_only).
class SqliteReadStore : public ReadStore {
 public:
  static Result<std::unique_ptr<ReadStore>> Open(const QString& path);
  ~SqliteReadStore() override;
  SqliteReadStore(const SqliteReadStore&) = delete;
  SqliteReadStore& operator=(const SqliteReadStore&) = delete;

  Result<QList<CommandRecord>> Tests(int limit) override;
  Result<qint64> TestCount() override;
  Result<std::optional<CommandRecord>> Test(const QString& id) override;
  Result<QList<change_history::Entry>> History(const std::optional<QString>& id,
                                               int newest) override;
  Result<QList<load_records::LoadRecord>> Loads(const load_records::Query& query) override;
  // The file's data version, which changes whenever another connection commits to it.
  Result<std::optional<std::int64_t>> OthersChangeCount() override;

 private:
  explicit SqliteReadStore(std::unique_ptr<SqliteDatabase> db);

  std::unique_ptr<SqliteDatabase> db_;
};
