#include "core/records/SqliteCommandsTable.h"

#include <QSet>
#include <limits>

#include "core/records/history/ChangeHistory.h"

namespace {

// Binds a stored ID for "CmdID IS ?": a row without an ID matches NULL only.
void BindId(SqliteStatement& statement, int index, const std::optional<QString>& id) {
  if (id) {
    statement.Bind(index, *id);
  } else {
    statement.Bind(index, QString(), true);
  }
}

// The window's changes are recorded as made through it.
QString Via() { return QLatin1String(change_history::kViaWindow); }

}  // namespace

Result<std::unique_ptr<SqliteCommandsTable>> SqliteCommandsTable::Open(const QString& path) {
  ASSIGN_OR_RETURN(auto db, SqliteDatabase::Open(path));
  return std::unique_ptr<SqliteCommandsTable>(new SqliteCommandsTable(std::move(db)));
}

Result<void> SqliteCommandsTable::SetLockWait(std::chrono::milliseconds wait) {
  db_->SetBusyTimeout(static_cast<int>(wait.count()));
  return {};
}

Result<void> SqliteCommandsTable::CheckSchemaOf(const SqliteDatabase& db) {
  const QString& name = db.Path();
  QSet<QString> columns;
  ASSIGN_OR_RETURN(SqliteStatement table,
                   SqliteStatement::Prepare(db, "SELECT name FROM pragma_table_info('Commands')"));
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, table.Step());
    if (!row) break;
    columns.insert(table.Text(0));
  }
  if (columns.isEmpty()) {
    return Fault{QStringLiteral("The test database %1 has no table Commands.").arg(name)};
  }
  for (const char* field : kCommandRecordFields) {
    if (!columns.contains(QLatin1String(field))) {
      return Fault{QStringLiteral("The test database %1 has no field %2 in table Commands.")
                       .arg(name, QLatin1String(field))};
    }
  }
  ASSIGN_OR_RETURN(
      SqliteStatement index,
      SqliteStatement::Prepare(db,
                               "SELECT count(*) FROM pragma_index_info('CmdID') AS i "
                               "JOIN pragma_index_list('Commands') AS l ON l.name = 'CmdID' "
                               "WHERE i.seqno = 0 AND i.name = 'CmdID'"));
  ASSIGN_OR_RETURN(const bool counted, index.Step());
  if (!counted || index.Int64(0) == 0) {
    return Fault{QStringLiteral("The test database %1 has no index CmdID on field CmdID of "
                                "table Commands.")
                     .arg(name)};
  }
  // A history table of another shape would fail every store; it is refused here, with what
  // differs, rather than at the first store.
  ASSIGN_OR_RETURN(const QString history, change_history::ShapeDifference(db));
  if (!history.isEmpty()) {
    return Fault{QStringLiteral("The test database %1 %2").arg(name, history)};
  }
  return {};
}

Result<void> SqliteCommandsTable::CheckSchema() { return CheckSchemaOf(*db_); }

Result<std::optional<std::int64_t>> SqliteCommandsTable::FirstKey(Result<SqliteStatement> query) {
  if (!query) return query.Failure();
  SqliteStatement statement = std::move(query).Value();
  ASSIGN_OR_RETURN(const bool row, statement.Step());
  if (!row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(statement.Int64(0));
}

Result<std::optional<StoredRow>> SqliteCommandsTable::Read(std::int64_t key) {
  ASSIGN_OR_RETURN(SqliteStatement query,
                   SqliteStatement::Prepare(
                       *db_,
                       "SELECT CmdID, CommandDetail0, CommandDetail1, Instructions FROM Commands "
                       "WHERE rowid = ?1"));
  query.Bind(1, key);
  ASSIGN_OR_RETURN(const bool found, query.Step());
  if (!found) return std::optional<StoredRow>();
  StoredRow row;
  row.position.key = key;
  if (!query.IsNull(0)) row.position.cmd_id = query.Text(0);
  row.record = CommandRecord{query.Text(0), query.Text(1), query.Text(2), query.Text(3)};
  return std::optional<StoredRow>(std::move(row));
}

Result<std::optional<std::int64_t>> SqliteCommandsTable::NextInNaturalOrder(
    std::optional<std::int64_t> after) {
  ASSIGN_OR_RETURN(SqliteStatement query,
                   SqliteStatement::Prepare(
                       *db_, "SELECT rowid FROM Commands WHERE rowid > ?1 ORDER BY rowid LIMIT 1"));
  query.Bind(1, after.value_or(std::numeric_limits<std::int64_t>::min()));
  return FirstKey(std::move(query));
}

Result<std::optional<std::int64_t>> SqliteCommandsTable::NextInIdOrder(
    const std::optional<RowPosition>& after) {
  if (!after) {
    return FirstKey(
        SqliteStatement::Prepare(*db_, "SELECT rowid FROM Commands ORDER BY CmdID, rowid LIMIT 1"));
  }
  if (!after->cmd_id) {
    // Rows without an ID come first in index order.
    ASSIGN_OR_RETURN(
        SqliteStatement query,
        SqliteStatement::Prepare(*db_,
                                 "SELECT rowid FROM Commands WHERE (CmdID IS NULL AND rowid > ?1) "
                                 "OR CmdID IS NOT NULL ORDER BY CmdID, rowid LIMIT 1"));
    query.Bind(1, after->key);
    return FirstKey(std::move(query));
  }
  ASSIGN_OR_RETURN(
      SqliteStatement query,
      SqliteStatement::Prepare(*db_,
                               "SELECT rowid FROM Commands WHERE CmdID > ?1 OR (CmdID = ?1 AND "
                               "rowid > ?2) ORDER BY CmdID, rowid LIMIT 1"));
  query.Bind(1, *after->cmd_id).Bind(2, after->key);
  return FirstKey(std::move(query));
}

Result<std::optional<std::int64_t>> SqliteCommandsTable::SeekId(const QString& id) {
  ASSIGN_OR_RETURN(
      SqliteStatement query,
      SqliteStatement::Prepare(*db_,
                               // An ID another program stored as a BLOB is found by the text it
                               // shows as; both halves of the IN use the index.
                               "SELECT rowid FROM Commands WHERE CmdID IN (?1, CAST(?1 AS BLOB)) "
                               "ORDER BY CmdID, rowid LIMIT 1"));
  query.Bind(1, id);
  return FirstKey(std::move(query));
}

Result<std::optional<std::int64_t>> SqliteCommandsTable::OthersChangeCount() {
  // SQLite's data_version moves with every commit of another connection to the file.
  ASSIGN_OR_RETURN(SqliteStatement query, SqliteStatement::Prepare(*db_, "PRAGMA data_version"));
  ASSIGN_OR_RETURN(const bool row, query.Step());
  if (!row) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(query.Int64(0));
}

Result<QStringList> SqliteCommandsTable::AllIds() {
  QStringList ids;
  // No order asked: SQLite then reads the IDs from the index CmdID alone, a third of the table's
  // pages; the test list sorts them anyway.
  ASSIGN_OR_RETURN(SqliteStatement query,
                   SqliteStatement::Prepare(*db_, "SELECT CmdID FROM Commands"));
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, query.Step());
    if (!row) return ids;
    ids.append(query.Text(0));
  }
}

Result<InsertOutcome> SqliteCommandsTable::Insert(const CommandRecord& record, bool check_id) {
  ASSIGN_OR_RETURN(SqliteWriteTransaction transaction, SqliteWriteTransaction::Begin(*db_));
  if (check_id) {
    ASSIGN_OR_RETURN(const auto existing, SeekId(record.CmdID));
    if (existing) return InsertOutcome{*existing, false};
  }
  ASSIGN_OR_RETURN(
      SqliteStatement insert,
      SqliteStatement::Prepare(*db_,
                               "INSERT INTO Commands (CmdID, CommandDetail0, "
                               "CommandDetail1, Instructions) VALUES (?1, ?2, ?3, ?4)"));
  insert.Bind(1, record.CmdID, true)
      .Bind(2, record.CommandDetail0, true)
      .Bind(3, record.CommandDetail1, true)
      .Bind(4, record.Instructions, true);
  RETURN_IF_FAILED(insert.Run());
  const std::int64_t key = db_->LastInsertRowid();
  // The change and its history row are one transaction: they are stored together or not at all.
  ASSIGN_OR_RETURN(auto history, change_history::SqliteWriter::Open(*db_, Via()));
  RETURN_IF_FAILED(history->Added(record));
  RETURN_IF_FAILED(transaction.Commit());
  return InsertOutcome{key, true};
}

Result<bool> SqliteCommandsTable::Update(const StoredRow& shown,
                                         const std::map<QString, QString>& changes) {
  // Each field name comes from the fixed list of the table's fields, never from outside input.
  QByteArray sql = "UPDATE Commands SET ";
  int index = 1;
  for (const auto& [field, text] : changes) {
    if (!IsCommandRecordField(field)) return Fault{QStringLiteral("Unknown field %1.").arg(field)};
    if (index > 1) sql += ", ";
    sql += field.toLatin1() + " = ?" + QByteArray::number(index++);
  }
  // The row must still be the one that was shown, holding what was shown: the rowid alone could
  // have been handed to a new record after another program removed this one, and another program
  // may have stored its own changes meanwhile. Each value is compared as the text it was shown
  // as: another program may have stored a BLOB or a number, which never equals a text in SQLite.
  const QByteArray at = QByteArray::number(index);
  sql += " WHERE rowid = ?" + at + " AND CAST(CmdID AS TEXT) IS ?" + QByteArray::number(index + 1) +
         " AND IFNULL(CAST(CommandDetail0 AS TEXT), '') = ?" + QByteArray::number(index + 2) +
         " AND IFNULL(CAST(CommandDetail1 AS TEXT), '') = ?" + QByteArray::number(index + 3) +
         " AND IFNULL(CAST(Instructions AS TEXT), '') = ?" + QByteArray::number(index + 4);
  ASSIGN_OR_RETURN(SqliteWriteTransaction transaction, SqliteWriteTransaction::Begin(*db_));
  ASSIGN_OR_RETURN(SqliteStatement update, SqliteStatement::Prepare(*db_, sql.constData()));
  index = 1;
  for (const auto& [field, text] : changes) update.Bind(index++, text, true);
  update.Bind(index, shown.position.key);
  BindId(update, index + 1, shown.position.cmd_id);
  update.Bind(index + 2, shown.record.CommandDetail0)
      .Bind(index + 3, shown.record.CommandDetail1)
      .Bind(index + 4, shown.record.Instructions);
  RETURN_IF_FAILED(update.Run());
  const bool changed = db_->Changes() > 0;
  if (changed) {
    ASSIGN_OR_RETURN(auto history, change_history::SqliteWriter::Open(*db_, Via()));
    RETURN_IF_FAILED(history->Changed(shown.record, Changed(shown, changes)));
  }
  RETURN_IF_FAILED(transaction.Commit());
  return changed;
}

Result<bool> SqliteCommandsTable::Delete(const RowPosition& position) {
  ASSIGN_OR_RETURN(SqliteWriteTransaction transaction, SqliteWriteTransaction::Begin(*db_));
  // Read under the write lock: what the history keeps is what the deletion removes.
  ASSIGN_OR_RETURN(const std::optional<StoredRow> removed, Read(position.key));
  ASSIGN_OR_RETURN(
      SqliteStatement query,
      SqliteStatement::Prepare(
          *db_, "DELETE FROM Commands WHERE rowid = ?1 AND CAST(CmdID AS TEXT) IS ?2"));
  query.Bind(1, position.key);
  BindId(query, 2, position.cmd_id);
  RETURN_IF_FAILED(query.Run());
  const bool deleted = db_->Changes() > 0;
  if (deleted && removed) {
    ASSIGN_OR_RETURN(auto history, change_history::SqliteWriter::Open(*db_, Via()));
    RETURN_IF_FAILED(history->Deleted(removed->record));
  }
  RETURN_IF_FAILED(transaction.Commit());
  return deleted;
}
