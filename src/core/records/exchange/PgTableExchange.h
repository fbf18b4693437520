#pragma once

#include <memory>

#include "core/records/database/PgConnection.h"
#include "core/records/exchange/TableExchange.h"

// The tests of a shared test library: table "Commands" in the order of its key "CmdKey".
class PgTableExchange : public TableExchange {
 public:
  // Connects; fails naming the server when it cannot be reached.
  static Result<std::unique_ptr<PgTableExchange>> Open(const QString& location);

  Result<QList<StoredTest>> ReadAll() const override;
  Result<ImportPlan> Import(const QList<CommandRecord>& incoming, bool replace, const QString& via,
                            const std::optional<QList<StoredTest>>& confirmed_deletions) override;
  Result<QList<change_history::Entry>> History(const std::optional<QString>& cmd_id) const override;

 private:
  explicit PgTableExchange(std::unique_ptr<PgConnection> connection)
      : connection_(std::move(connection)) {}
  Result<void> Apply(const ImportPlan& plan, const QString& via);

  // Reading needs the connection too; a read changes nothing in the library.
  std::unique_ptr<PgConnection> connection_;
};
