#include "core/records/exchange/PgTestLibrary.h"

#include <QSet>

#include "core/records/StoreError.h"

namespace {

// An empty field is stored without a value, as the station stores an emptied box.
PgValue ValueOrNone(const QString& text) { return text.isEmpty() ? std::nullopt : PgValue(text); }

PgValue Key(std::int64_t key) { return QString::number(key); }

}  // namespace

QList<StoredTest> PgTestLibrary::ReadAll() const {
  const PgResult result = connection_.Exec(
      R"(SELECT "CmdKey", "CmdID", "CommandDetail0", "CommandDetail1", "Instructions" )"
      R"(FROM "Commands" ORDER BY "CmdKey")");
  QList<StoredTest> tests;
  const int rows = result.Rows();
  tests.reserve(rows);
  for (int row = 0; row < rows; ++row) {
    tests.append({result.Int64(row, 0),
                  {result.Text(row, 1), result.Text(row, 2), result.Text(row, 3),
                   result.Text(row, 4)}});
  }
  return tests;
}

ImportPlan PgTestLibrary::Import(const QList<TestRecord>& incoming, bool replace,
                                 const QString& via,
                                 const std::optional<QList<StoredTest>>& confirmed_deletions) {
  PgTransaction transaction(connection_);
  // Stations may read meanwhile but change nothing until the import is in: the plan made from
  // this reading is the one applied.
  connection_.Exec(R"(LOCK TABLE "Commands" IN SHARE ROW EXCLUSIVE MODE)", {},
                   "could not be changed");
  const ImportPlan plan = PlanImport(ReadAll(), incoming, replace);
  if (confirmed_deletions) {
    QSet<std::int64_t> confirmed;
    for (const StoredTest& test : *confirmed_deletions) confirmed.insert(test.key);
    for (const StoredTest& test : plan.deleted) {
      if (!confirmed.contains(test.key)) {
        throw StoreError(
            QStringLiteral("The test %1 changed while the import waited: test \"%2\" would now "
                           "be deleted too. Nothing was imported; run the import again.")
                .arg(connection_.Name(), test.record.CmdID));
      }
    }
  }
  if (plan.ChangesNothing()) return plan;
  Apply(plan, via);
  transaction.Commit();
  return plan;
}

void PgTestLibrary::Apply(const ImportPlan& plan, const QString& via) {
  change_history::PgWriter history(connection_, via);
  // A field keeps its stored value (and whether it has one) unless the file changes it.
  for (const ImportPlan::Change& change : plan.changed) {
    const TestRecord& before = change.before.record;
    const TestRecord& after = change.after;
    const auto flag = [](bool changed) { return PgValue(changed ? QStringLiteral("t") : QStringLiteral("f")); };
    connection_.Exec(
        R"(UPDATE "Commands" SET )"
        R"("CommandDetail0" = CASE WHEN $1::boolean THEN $2 ELSE "CommandDetail0" END, )"
        R"("CommandDetail1" = CASE WHEN $3::boolean THEN $4 ELSE "CommandDetail1" END, )"
        R"("Instructions" = CASE WHEN $5::boolean THEN $6 ELSE "Instructions" END )"
        R"(WHERE "CmdKey" = $7)",
        {flag(before.CommandDetail0 != after.CommandDetail0), ValueOrNone(after.CommandDetail0),
         flag(before.CommandDetail1 != after.CommandDetail1), ValueOrNone(after.CommandDetail1),
         flag(before.Instructions != after.Instructions), ValueOrNone(after.Instructions),
         Key(change.before.key)},
        "could not be changed");
    history.Changed(before, after);
  }
  for (const TestRecord& test : plan.added) {
    connection_.Exec(
        R"(INSERT INTO "Commands" ("CmdID", "CommandDetail0", "CommandDetail1", "Instructions") )"
        R"(VALUES ($1, $2, $3, $4))",
        {ValueOrNone(test.CmdID), ValueOrNone(test.CommandDetail0),
         ValueOrNone(test.CommandDetail1), ValueOrNone(test.Instructions)},
        "could not be changed");
    history.Added(test);
  }
  for (const StoredTest& test : plan.deleted) {
    connection_.Exec(R"(DELETE FROM "Commands" WHERE "CmdKey" = $1)", {Key(test.key)},
                     "could not be changed");
    history.Deleted(test.record);
  }
  history.Imported(plan.Summary());
}

QList<change_history::Entry> PgTestLibrary::History(const std::optional<QString>& cmd_id) const {
  return change_history::Read(connection_, cmd_id);
}
