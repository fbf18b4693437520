#include "core/records/exchange/SqliteTableExchange.h"

#include <QSet>

#include "core/records/SqliteCommandsTable.h"

Result<std::unique_ptr<SqliteTableExchange>> SqliteTableExchange::Open(const QString& path) {
  ASSIGN_OR_RETURN(auto db, SqliteDatabase::Open(path));
  // The tool works on what the station would work on, and refuses what the station refuses.
  RETURN_IF_FAILED(SqliteCommandsTable::CheckSchemaOf(*db));
  return std::unique_ptr<SqliteTableExchange>(new SqliteTableExchange(std::move(db)));
}

Result<QList<StoredTest>> SqliteTableExchange::ReadAll() const {
  ASSIGN_OR_RETURN(
      SqliteStatement query,
      SqliteStatement::Prepare(*db_,
                               "SELECT rowid, CmdID, CommandDetail0, CommandDetail1, Instructions "
                               "FROM Commands ORDER BY rowid"));
  QList<StoredTest> tests;
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, query.Step());
    if (!row) return tests;
    tests.append({query.Int64(0), {query.Text(1), query.Text(2), query.Text(3), query.Text(4)}});
  }
}

Result<ImportPlan> SqliteTableExchange::Import(
    const QList<CommandRecord>& incoming, bool replace, const QString& via,
    const std::optional<QList<StoredTest>>& confirmed_deletions) {
  ASSIGN_OR_RETURN(SqliteWriteTransaction transaction, SqliteWriteTransaction::Begin(*db_));
  ASSIGN_OR_RETURN(const QList<StoredTest> stored, ReadAll());
  ImportPlan plan = PlanImport(stored, incoming, replace);
  RETURN_IF_FAILED(CheckConfirmedDeletions(plan, confirmed_deletions,
                                           QStringLiteral("database ") + db_->Path()));
  if (plan.ChangesNothing()) return plan;
  RETURN_IF_FAILED(Apply(plan, via));
  RETURN_IF_FAILED(transaction.Commit());
  return plan;
}

Result<void> SqliteTableExchange::Apply(const ImportPlan& plan, const QString& via) {
  // A database made before the history existed gets it with the import's first change.
  RETURN_IF_FAILED(change_history::CreateIfMissing(*db_));
  ASSIGN_OR_RETURN(const auto history, change_history::SqliteWriter::Open(*db_, via));
  // A field keeps its stored value (and whether it has one) unless the file changes it; an empty
  // field is stored without a value, as the station stores an emptied box.
  ASSIGN_OR_RETURN(
      SqliteStatement update,
      SqliteStatement::Prepare(*db_,
                               "UPDATE Commands SET "
                               "CommandDetail0 = CASE WHEN ?1 THEN ?2 ELSE CommandDetail0 END, "
                               "CommandDetail1 = CASE WHEN ?3 THEN ?4 ELSE CommandDetail1 END, "
                               "Instructions = CASE WHEN ?5 THEN ?6 ELSE Instructions END "
                               "WHERE rowid = ?7"));
  for (const ImportPlan::Change& change : plan.changed) {
    const CommandRecord& before = change.before.record;
    const CommandRecord& after = change.after;
    update.Reset();
    update.Bind(1, std::int64_t{before.CommandDetail0 != after.CommandDetail0})
        .Bind(2, after.CommandDetail0, true)
        .Bind(3, std::int64_t{before.CommandDetail1 != after.CommandDetail1})
        .Bind(4, after.CommandDetail1, true)
        .Bind(5, std::int64_t{before.Instructions != after.Instructions})
        .Bind(6, after.Instructions, true)
        .Bind(7, change.before.key);
    RETURN_IF_FAILED(update.Run());
    RETURN_IF_FAILED(history->Changed(before, after));
  }
  ASSIGN_OR_RETURN(
      SqliteStatement insert,
      SqliteStatement::Prepare(*db_,
                               "INSERT INTO Commands (CmdID, CommandDetail0, "
                               "CommandDetail1, Instructions) VALUES (?1, ?2, ?3, ?4)"));
  for (const CommandRecord& test : plan.added) {
    insert.Reset();
    insert.Bind(1, test.CmdID, true)
        .Bind(2, test.CommandDetail0, true)
        .Bind(3, test.CommandDetail1, true)
        .Bind(4, test.Instructions, true);
    RETURN_IF_FAILED(insert.Run());
    RETURN_IF_FAILED(history->Added(test));
  }
  ASSIGN_OR_RETURN(SqliteStatement remove,
                   SqliteStatement::Prepare(*db_, "DELETE FROM Commands WHERE rowid = ?1"));
  for (const StoredTest& test : plan.deleted) {
    remove.Reset();
    remove.Bind(1, test.key);
    RETURN_IF_FAILED(remove.Run());
    RETURN_IF_FAILED(history->Deleted(test.record));
  }
  return history->Imported(plan.Summary());
}

Result<QList<change_history::Entry>> SqliteTableExchange::History(
    const std::optional<QString>& cmd_id) const {
  return change_history::Read(*db_, cmd_id);
}
