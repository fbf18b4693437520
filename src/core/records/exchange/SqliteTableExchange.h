#pragma once

#include <memory>

#include "core/records/database/SqliteDatabase.h"
#include "core/records/exchange/TableExchange.h"

// The test library of an SQLite test database: table Commands in rowid order.
class SqliteTableExchange : public TableExchange {
 public:
  static Result<std::unique_ptr<SqliteTableExchange>> Open(const QString& path);

  Result<QList<StoredTest>> ReadAll() const override;
  Result<ImportPlan> Import(const QList<CommandRecord>& incoming, bool replace, const QString& via,
                            const std::optional<QList<StoredTest>>& confirmed_deletions) override;
  Result<QList<change_history::Entry>> History(const std::optional<QString>& cmd_id) const override;

 private:
  explicit SqliteTableExchange(std::unique_ptr<SqliteDatabase> db) : db_(std::move(db)) {}
  Result<void> Apply(const ImportPlan& plan, const QString& via);

  std::unique_ptr<SqliteDatabase> db_;
};
