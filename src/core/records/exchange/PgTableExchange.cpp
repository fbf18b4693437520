#include "core/records/exchange/PgTableExchange.h"

#include <QSet>

#include "core/records/LibrarySchema.h"
#include "core/records/history/ChangeHistory.h"

namespace {

// An empty field is stored without a value, as the station stores an emptied box.
PgValue ValueOrNone(const QString& text) { return text.isEmpty() ? std::nullopt : PgValue(text); }

PgValue Key(std::int64_t key) { return QString::number(key); }

}  // namespace

Result<std::unique_ptr<PgTableExchange>> PgTableExchange::Open(const QString& location) {
  ASSIGN_OR_RETURN(auto connection, PgConnection::Open(location));
  // The tool works on what the station would work on, and refuses what the station refuses.
  ASSIGN_OR_RETURN(const QString difference, library_schema::Difference(*connection, false));
  if (!difference.isEmpty()) {
    return Fault{QStringLiteral("The test %1 %2").arg(connection->Name(), difference)};
  }
  ASSIGN_OR_RETURN(const QString history, change_history::ShapeDifference(*connection));
  if (!history.isEmpty()) {
    return Fault{QStringLiteral("The test %1 %2").arg(connection->Name(), history)};
  }
  return std::unique_ptr<PgTableExchange>(new PgTableExchange(std::move(connection)));
}

Result<QList<StoredTest>> PgTableExchange::ReadAll() const {
  ASSIGN_OR_RETURN(
      const PgResult result,
      connection_->Exec(
          R"(SELECT "CmdKey", "CmdID", "CommandDetail0", "CommandDetail1", "Instructions" )"
          R"(FROM "Commands" ORDER BY "CmdKey")"));
  QList<StoredTest> tests;
  const int rows = result.Rows();
  tests.reserve(rows);
  for (int row = 0; row < rows; ++row) {
    tests.append(
        {result.Int64(row, 0),
         {result.Text(row, 1), result.Text(row, 2), result.Text(row, 3), result.Text(row, 4)}});
  }
  return tests;
}

Result<ImportPlan> PgTableExchange::Import(
    const QList<CommandRecord>& incoming, bool replace, const QString& via,
    const std::optional<QList<StoredTest>>& confirmed_deletions) {
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(*connection_));
  // Stations may read meanwhile but change nothing until the import is in: the plan made from
  // this reading is the one applied.
  RETURN_IF_FAILED(connection_->Exec(R"(LOCK TABLE "Commands" IN SHARE ROW EXCLUSIVE MODE)", {},
                                     "could not be changed"));
  ASSIGN_OR_RETURN(const QList<StoredTest> stored, ReadAll());
  ImportPlan plan = PlanImport(stored, incoming, replace);
  RETURN_IF_FAILED(CheckConfirmedDeletions(plan, confirmed_deletions, connection_->Name()));
  if (plan.ChangesNothing()) return plan;
  // Stations hear of the import once after the commit, rather than of every test: they read its
  // rows of the change history (or the whole list where the history cannot tell them).
  ASSIGN_OR_RETURN(const std::int64_t history_before,
                   library_schema::MarkWholeLibraryChange(*connection_));
  RETURN_IF_FAILED(Apply(plan, via));
  RETURN_IF_FAILED(library_schema::AnnounceWholeLibraryChange(*connection_, history_before));
  RETURN_IF_FAILED(transaction.Commit());
  return plan;
}

Result<void> PgTableExchange::Apply(const ImportPlan& plan, const QString& via) {
  // Many rows at a time: an import of thousands of tests costs a few round trips to the server,
  // its added tests and its history copied in (COPY) rather than parsed as INSERT statements.
  ASSIGN_OR_RETURN(const auto history, change_history::PgWriter::Open(*connection_, via, true));
  const auto flag = [](bool changed) {
    return PgValue(changed ? QStringLiteral("t") : QStringLiteral("f"));
  };
  std::vector<PgValue> changes;
  changes.reserve(static_cast<std::size_t>(plan.changed.size()) * 7);
  for (const ImportPlan::Change& change : plan.changed) {
    const CommandRecord& before = change.before.record;
    const CommandRecord& after = change.after;
    changes.insert(
        changes.end(),
        {Key(change.before.key), flag(before.CommandDetail0 != after.CommandDetail0),
         ValueOrNone(after.CommandDetail0), flag(before.CommandDetail1 != after.CommandDetail1),
         ValueOrNone(after.CommandDetail1), flag(before.Instructions != after.Instructions),
         ValueOrNone(after.Instructions)});
    RETURN_IF_FAILED(history->Changed(before, after));
  }
  // A field keeps its stored value (and whether it has one) unless the file changes it.
  RETURN_IF_FAILED(
      ExecRows(*connection_,
               R"(UPDATE "Commands" SET )"
               R"("CommandDetail0" = CASE WHEN v.c0 THEN v.t0 ELSE "CommandDetail0" END, )"
               R"("CommandDetail1" = CASE WHEN v.c1 THEN v.t1 ELSE "CommandDetail1" END, )"
               R"("Instructions" = CASE WHEN v.c2 THEN v.t2 ELSE "Instructions" END )"
               R"(FROM ()",
               {"::bigint", "::boolean", "::text", "::boolean", "::text", "::boolean", "::text"},
               changes, R"() AS v(k, c0, t0, c1, t1, c2, t2) WHERE "CmdKey" = v.k)"));

  std::vector<PgValue> added;
  added.reserve(static_cast<std::size_t>(plan.added.size()) * 4);
  for (const CommandRecord& test : plan.added) {
    added.insert(added.end(), {ValueOrNone(test.CmdID), ValueOrNone(test.CommandDetail0),
                               ValueOrNone(test.CommandDetail1), ValueOrNone(test.Instructions)});
    RETURN_IF_FAILED(history->Added(test));
  }
  // Copied in, in file order, which gives them their keys in that order; the rows were checked
  // one by one (and a failure named its row) before anything was written.
  RETURN_IF_FAILED(CopyRows(
      *connection_, R"("Commands" ("CmdID", "CommandDetail0", "CommandDetail1", "Instructions"))",
      4, added));

  std::vector<PgValue> deleted;
  deleted.reserve(static_cast<std::size_t>(plan.deleted.size()));
  for (const StoredTest& test : plan.deleted) {
    deleted.push_back(Key(test.key));
    RETURN_IF_FAILED(history->Deleted(test.record));
  }
  RETURN_IF_FAILED(ExecRows(*connection_,
                            R"(DELETE FROM "Commands" WHERE "CmdKey" IN (SELECT k FROM ()",
                            {"::bigint"}, deleted, R"() AS v(k)))"));
  RETURN_IF_FAILED(history->Imported(plan.Summary()));
  return history->Flush();
}

Result<QList<change_history::Entry>> PgTableExchange::History(
    const std::optional<QString>& cmd_id) const {
  return change_history::Read(*connection_, cmd_id);
}
