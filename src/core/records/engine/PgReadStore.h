/*
 * Declares the PostgreSQL read store. Only Open builds one, because the constructor is private,
 * and the store owns its connection alone, which is why copying is deleted.
 */
#pragma once

#include <memory>

#include "core/records/engine/ReadStore.h"

class PgConnection;

// A shared library on a connection of its own whose transactions are read-only.
class PgReadStore : public ReadStore {
 public:
  static Result<std::unique_ptr<ReadStore>> Open(const QString& location);
  ~PgReadStore() override;
  PgReadStore(const PgReadStore&) = delete;
  PgReadStore& operator=(const PgReadStore&) = delete;

  Result<QList<CommandRecord>> Tests(int limit) override;
  Result<qint64> TestCount() override;
  Result<std::optional<CommandRecord>> Test(const QString& id) override;
  Result<QList<change_history::Entry>> History(const std::optional<QString>& id,
                                               int newest) override;
  Result<QList<load_records::LoadRecord>> Loads(const load_records::Query& query) override;

 private:
  // Takes a connection that Open has already set read-only.
  explicit PgReadStore(std::unique_ptr<PgConnection> connection);

  std::unique_ptr<PgConnection> pg_;
};
