#include "core/records/PgCommandsTable.h"

#include "core/records/LibrarySchema.h"
#include "core/records/history/ChangeHistory.h"

namespace {

// An empty text is stored as no value, as in a SQLite file.
PgValue ValueOrNone(const QString& text) { return text.isEmpty() ? std::nullopt : PgValue(text); }

PgValue Key(std::int64_t key) { return QString::number(key); }

// The window's changes are recorded as made through it.
QString Via() { return QLatin1String(change_history::kViaWindow); }

}  // namespace

Result<std::unique_ptr<PgCommandsTable>> PgCommandsTable::Open(const QString& location,
                                                               PgConnectionPool* pool) {
  std::shared_ptr<PgConnection> connection;
  if (pool != nullptr) {
    ASSIGN_OR_RETURN(connection, pool->Open(location));
  } else {
    ASSIGN_OR_RETURN(connection, PgConnection::Open(location));
  }
  return std::unique_ptr<PgCommandsTable>(new PgCommandsTable(std::move(connection)));
}

Result<void> PgCommandsTable::CheckSchema() {
  // The views share the connection; the first to open checks the schema for both.
  if (connection_->SchemaChecked()) return {};
  ASSIGN_OR_RETURN(const QString difference, library_schema::Difference(*connection_, false));
  if (!difference.isEmpty()) return Fault{QStringLiteral("The test %1 %2").arg(Name(), difference)};
  ASSIGN_OR_RETURN(const QString history, change_history::ShapeDifference(*connection_));
  if (!history.isEmpty()) return Fault{QStringLiteral("The test %1 %2").arg(Name(), history)};
  connection_->MarkSchemaChecked();
  return {};
}

Result<std::optional<std::int64_t>> PgCommandsTable::FirstKey(const char* sql,
                                                              const std::vector<PgValue>& values) {
  ASSIGN_OR_RETURN(const PgResult result, connection_->Exec(sql, values));
  if (result.Rows() == 0) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(result.Int64(0, 0));
}

Result<std::optional<StoredRow>> PgCommandsTable::Read(std::int64_t key) {
  ASSIGN_OR_RETURN(
      const PgResult result,
      connection_->Exec(
          R"(SELECT "CmdID", "CommandDetail0", "CommandDetail1", "Instructions" FROM "Commands" )"
          R"(WHERE "CmdKey" = $1)",
          {Key(key)}));
  if (result.Rows() == 0) return std::optional<StoredRow>();
  StoredRow row;
  row.position.key = key;
  if (!result.IsNull(0, 0)) row.position.cmd_id = result.Text(0, 0);
  row.record =
      CommandRecord{result.Text(0, 0), result.Text(0, 1), result.Text(0, 2), result.Text(0, 3)};
  return std::optional<StoredRow>(std::move(row));
}

Result<std::optional<std::int64_t>> PgCommandsTable::NextInNaturalOrder(
    std::optional<std::int64_t> after) {
  if (!after) {
    return FirstKey(R"(SELECT "CmdKey" FROM "Commands" ORDER BY "CmdKey" LIMIT 1)", {});
  }
  return FirstKey(
      R"(SELECT "CmdKey" FROM "Commands" WHERE "CmdKey" > $1 ORDER BY "CmdKey" LIMIT 1)",
      {Key(*after)});
}

Result<std::optional<std::int64_t>> PgCommandsTable::NextInIdOrder(
    const std::optional<RowPosition>& after) {
  if (!after) {
    return FirstKey(
        R"(SELECT "CmdKey" FROM "Commands" ORDER BY "CmdID" COLLATE "C" NULLS FIRST, "CmdKey" )"
        R"(LIMIT 1)",
        {});
  }
  if (!after->cmd_id) {
    // Rows without an ID come first in index order.
    return FirstKey(
        R"(SELECT "CmdKey" FROM "Commands" WHERE ("CmdID" IS NULL AND "CmdKey" > $1) OR )"
        R"("CmdID" IS NOT NULL ORDER BY "CmdID" COLLATE "C" NULLS FIRST, "CmdKey" LIMIT 1)",
        {Key(after->key)});
  }
  return FirstKey(
      R"(SELECT "CmdKey" FROM "Commands" WHERE "CmdID" COLLATE "C" > $1 OR ("CmdID" = $1 AND )"
      R"("CmdKey" > $2) ORDER BY "CmdID" COLLATE "C" NULLS FIRST, "CmdKey" LIMIT 1)",
      {*after->cmd_id, Key(after->key)});
}

Result<std::optional<std::int64_t>> PgCommandsTable::SeekId(const QString& id) {
  return FirstKey(R"(SELECT "CmdKey" FROM "Commands" WHERE "CmdID" = $1 ORDER BY "CmdKey" LIMIT 1)",
                  {id});
}

Result<QStringList> PgCommandsTable::AllIds() {
  // No order asked, as on a SQLite file: the server reads the table straight through rather than
  // through an index, and the test list sorts the IDs anyway. Copied out rather than selected:
  // each ID is taken as it comes, while the server still reads the next ones.
  return connection_->CopyColumn(R"(SELECT "CmdID" FROM "Commands")");
}

Result<std::optional<QList<LibraryChange>>> PgCommandsTable::RecordedChanges(std::int64_t first,
                                                                             std::int64_t last) {
  using Changes = std::optional<QList<LibraryChange>>;
  ASSIGN_OR_RETURN(const bool history, change_history::IsPresent(*connection_));
  if (!history) return Changes();
  // The key's index reads just the range, however long the history.
  ASSIGN_OR_RETURN(const PgResult rows,
                   connection_->Exec(R"(SELECT "Action", "CmdID", "ChangedFields", "OldCmdID" )"
                                     R"(FROM "CommandsHistory" WHERE "ChangeID" BETWEEN $1 AND $2 )"
                                     R"(ORDER BY "ChangeID")",
                                     {Key(first), Key(last)}));
  QList<LibraryChange> changes;
  changes.reserve(rows.Rows());
  for (int row = 0; row < rows.Rows(); ++row) {
    const QString action = rows.Text(row, 0);
    LibraryChange change;
    change.session = connection_->SessionId();
    change.id = rows.Text(row, 1);
    if (action == QLatin1String(change_history::kAdd)) {
      change.kind = LibraryChange::Kind::kAdded;
    } else if (action == QLatin1String(change_history::kDelete)) {
      change.kind = LibraryChange::Kind::kDeleted;
    } else if (action == QLatin1String(change_history::kChange)) {
      change.kind = LibraryChange::Kind::kChanged;
      // A renaming keeps the ID it had among its old values.
      if (rows.Text(row, 2).split(QLatin1Char(',')).contains(QLatin1String("CmdID"))) {
        change.was = rows.Text(row, 3);
      }
    } else {
      continue;  // an import's summary names no test
    }
    changes.append(change);
  }
  return Changes(std::move(changes));
}

Result<InsertOutcome> PgCommandsTable::Insert(const CommandRecord& record, bool check_id) {
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(*connection_));
  if (check_id) {
    // Stations adding the same ID take turns; the look-up after the lock sees a record the other
    // one committed.
    RETURN_IF_FAILED(connection_->Exec(
        "SELECT pg_advisory_xact_lock($1::integer, hashtext($2))",
        {QString::number(library_schema::kAddLockClass), record.CmdID}, "could not be changed"));
    ASSIGN_OR_RETURN(const auto existing, SeekId(record.CmdID));
    if (existing) {
      RETURN_IF_FAILED(transaction.Commit());
      return InsertOutcome{*existing, false};
    }
  }
  ASSIGN_OR_RETURN(
      const PgResult inserted,
      connection_->Exec(
          R"(INSERT INTO "Commands" ("CmdID", "CommandDetail0", "CommandDetail1", "Instructions") )"
          R"(VALUES ($1, $2, $3, $4) RETURNING "CmdKey")",
          {ValueOrNone(record.CmdID), ValueOrNone(record.CommandDetail0),
           ValueOrNone(record.CommandDetail1), ValueOrNone(record.Instructions)},
          "could not be changed"));
  const std::int64_t key = inserted.Int64(0, 0);
  // The change and its history row are one transaction: they are stored together or not at all.
  ASSIGN_OR_RETURN(auto history, change_history::PgWriter::Open(*connection_, Via()));
  RETURN_IF_FAILED(history->Added(record));
  RETURN_IF_FAILED(transaction.Commit());
  return InsertOutcome{key, true};
}

Result<bool> PgCommandsTable::Update(const StoredRow& shown,
                                     const std::map<QString, QString>& changes) {
  // Each field name comes from the fixed list of the table's fields, never from outside input.
  QByteArray sql = R"(UPDATE "Commands" SET )";
  std::vector<PgValue> values;
  for (const auto& [field, text] : changes) {
    if (!IsCommandRecordField(field)) return Fault{QStringLiteral("Unknown field %1.").arg(field)};
    if (!values.empty()) sql += ", ";
    values.push_back(ValueOrNone(text));
    sql += '"' + field.toLatin1() + "\" = $" + QByteArray::number(values.size());
  }
  // Only into the row as it was shown: see SqliteCommandsTable::Update.
  const auto next = [&values](PgValue value) {
    values.push_back(std::move(value));
    return "$" + QByteArray::number(values.size());
  };
  sql += R"( WHERE "CmdKey" = )" + next(Key(shown.position.key));
  sql += R"( AND "CmdID" IS NOT DISTINCT FROM )" + next(shown.position.cmd_id);
  sql += R"( AND COALESCE("CommandDetail0", '') = )" + next(shown.record.CommandDetail0);
  sql += R"( AND COALESCE("CommandDetail1", '') = )" + next(shown.record.CommandDetail1);
  sql += R"( AND COALESCE("Instructions", '') = )" + next(shown.record.Instructions);
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(*connection_));
  ASSIGN_OR_RETURN(const PgResult result,
                   connection_->Exec(sql.constData(), values, "could not be changed"));
  const bool changed = result.Affected() > 0;
  if (changed) {
    ASSIGN_OR_RETURN(auto history, change_history::PgWriter::Open(*connection_, Via()));
    RETURN_IF_FAILED(history->Changed(shown.record, Changed(shown, changes)));
  }
  RETURN_IF_FAILED(transaction.Commit());
  return changed;
}

Result<bool> PgCommandsTable::Delete(const RowPosition& position) {
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(*connection_));
  ASSIGN_OR_RETURN(
      const PgResult result,
      connection_->Exec(
          R"(DELETE FROM "Commands" WHERE "CmdKey" = $1 AND "CmdID" IS NOT DISTINCT FROM $2 )"
          R"(RETURNING "CmdID", "CommandDetail0", "CommandDetail1", "Instructions")",
          {Key(position.key), position.cmd_id}, "could not be changed"));
  const bool deleted = result.Rows() > 0;
  if (deleted) {
    // What the deletion removed, as it removed it, goes into the history.
    ASSIGN_OR_RETURN(auto history, change_history::PgWriter::Open(*connection_, Via()));
    RETURN_IF_FAILED(history->Deleted(
        CommandRecord{result.Text(0, 0), result.Text(0, 1), result.Text(0, 2), result.Text(0, 3)}));
  }
  RETURN_IF_FAILED(transaction.Commit());
  return deleted;
}
