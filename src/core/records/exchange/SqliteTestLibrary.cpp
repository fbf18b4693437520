#include "core/records/exchange/SqliteTestLibrary.h"

#include <QSet>

#include "core/records/StoreError.h"

QList<StoredTest> SqliteTestLibrary::ReadAll() const {
  SqliteStatement query(db_,
                        "SELECT rowid, CmdID, CommandDetail0, CommandDetail1, Instructions "
                        "FROM Commands ORDER BY rowid");
  QList<StoredTest> tests;
  while (query.Step()) {
    tests.append({query.Int64(0), {query.Text(1), query.Text(2), query.Text(3), query.Text(4)}});
  }
  return tests;
}

ImportPlan SqliteTestLibrary::Import(const QList<TestRecord>& incoming, bool replace,
                                     const QString& via,
                                     const std::optional<QList<StoredTest>>& confirmed_deletions) {
  SqliteWriteTransaction transaction(db_);
  ImportPlan plan = PlanImport(ReadAll(), incoming, replace);
  CheckConfirmedDeletions(plan, confirmed_deletions, QStringLiteral("database ") + db_.Path());
  if (plan.ChangesNothing()) return plan;
  Apply(plan, via);
  transaction.Commit();
  return plan;
}

void SqliteTestLibrary::Apply(const ImportPlan& plan, const QString& via) {
  // A database made before the history existed gets it with the import's first change.
  change_history::CreateIfMissing(db_);
  change_history::SqliteWriter history(db_, via);
  // A field keeps its stored value (and whether it has one) unless the file changes it; an empty
  // field is stored without a value, as the station stores an emptied box.
  SqliteStatement update(db_,
                         "UPDATE Commands SET "
                         "CommandDetail0 = CASE WHEN ?1 THEN ?2 ELSE CommandDetail0 END, "
                         "CommandDetail1 = CASE WHEN ?3 THEN ?4 ELSE CommandDetail1 END, "
                         "Instructions = CASE WHEN ?5 THEN ?6 ELSE Instructions END "
                         "WHERE rowid = ?7");
  for (const ImportPlan::Change& change : plan.changed) {
    const TestRecord& before = change.before.record;
    const TestRecord& after = change.after;
    update.Reset();
    update.Bind(1, std::int64_t{before.CommandDetail0 != after.CommandDetail0})
        .Bind(2, after.CommandDetail0, true)
        .Bind(3, std::int64_t{before.CommandDetail1 != after.CommandDetail1})
        .Bind(4, after.CommandDetail1, true)
        .Bind(5, std::int64_t{before.Instructions != after.Instructions})
        .Bind(6, after.Instructions, true)
        .Bind(7, change.before.key)
        .Run();
    history.Changed(before, after);
  }
  SqliteStatement insert(db_,
                         "INSERT INTO Commands (CmdID, CommandDetail0, CommandDetail1, "
                         "Instructions) VALUES (?1, ?2, ?3, ?4)");
  for (const TestRecord& test : plan.added) {
    insert.Reset();
    insert.Bind(1, test.CmdID, true)
        .Bind(2, test.CommandDetail0, true)
        .Bind(3, test.CommandDetail1, true)
        .Bind(4, test.Instructions, true)
        .Run();
    history.Added(test);
  }
  SqliteStatement remove(db_, "DELETE FROM Commands WHERE rowid = ?1");
  for (const StoredTest& test : plan.deleted) {
    remove.Reset();
    remove.Bind(1, test.key).Run();
    history.Deleted(test.record);
  }
  history.Imported(plan.Summary());
}

QList<change_history::Entry> SqliteTestLibrary::History(
    const std::optional<QString>& cmd_id) const {
  return change_history::Read(db_, cmd_id);
}
