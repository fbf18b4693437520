#include "core/records/SqliteTestTable.h"

#include <QSet>
#include <limits>

#include "core/records/StoreError.h"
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

SqliteTestTable::SqliteTestTable(const QString& path) : db_(path) {}

void SqliteTestTable::SetLockWait(std::chrono::milliseconds wait) {
  db_.SetBusyTimeout(static_cast<int>(wait.count()));
}

void SqliteTestTable::CheckSchema() {
  QSet<QString> columns;
  SqliteStatement table(db_, "SELECT name FROM pragma_table_info('Commands')");
  while (table.Step()) columns.insert(table.Text(0));
  if (columns.isEmpty()) {
    throw StoreError(QStringLiteral("The test database %1 has no table Commands.").arg(Name()));
  }
  for (const char* field : kTestRecordFields) {
    if (!columns.contains(QLatin1String(field))) {
      throw StoreError(QStringLiteral("The test database %1 has no field %2 in table Commands.")
                           .arg(Name(), QLatin1String(field)));
    }
  }
  SqliteStatement index(db_,
                        "SELECT count(*) FROM pragma_index_info('CmdID') AS i "
                        "JOIN pragma_index_list('Commands') AS l ON l.name = 'CmdID' "
                        "WHERE i.seqno = 0 AND i.name = 'CmdID'");
  if (!index.Step() || index.Int64(0) == 0) {
    throw StoreError(QStringLiteral("The test database %1 has no index CmdID on field CmdID of "
                                    "table Commands.")
                         .arg(Name()));
  }
}

std::optional<std::int64_t> SqliteTestTable::FirstKey(SqliteStatement& query) {
  if (!query.Step()) return std::nullopt;
  return query.Int64(0);
}

std::optional<StoredRow> SqliteTestTable::Read(std::int64_t key) {
  SqliteStatement query(db_,
                        "SELECT CmdID, CommandDetail0, CommandDetail1, Instructions FROM Commands "
                        "WHERE rowid = ?1");
  query.Bind(1, key);
  if (!query.Step()) return std::nullopt;
  StoredRow row;
  row.position.key = key;
  if (!query.IsNull(0)) row.position.cmd_id = query.Text(0);
  row.record = TestRecord{query.Text(0), query.Text(1), query.Text(2), query.Text(3)};
  return row;
}

std::optional<std::int64_t> SqliteTestTable::NextInNaturalOrder(std::optional<std::int64_t> after) {
  SqliteStatement query(db_, "SELECT rowid FROM Commands WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
  query.Bind(1, after.value_or(std::numeric_limits<std::int64_t>::min()));
  return FirstKey(query);
}

std::optional<std::int64_t> SqliteTestTable::NextInIdOrder(
    const std::optional<RowPosition>& after) {
  if (!after) {
    SqliteStatement query(db_, "SELECT rowid FROM Commands ORDER BY CmdID, rowid LIMIT 1");
    return FirstKey(query);
  }
  if (!after->cmd_id) {
    // Rows without an ID come first in index order.
    SqliteStatement query(db_,
                          "SELECT rowid FROM Commands WHERE (CmdID IS NULL AND rowid > ?1) OR "
                          "CmdID IS NOT NULL ORDER BY CmdID, rowid LIMIT 1");
    query.Bind(1, after->key);
    return FirstKey(query);
  }
  SqliteStatement query(db_,
                        "SELECT rowid FROM Commands WHERE CmdID > ?1 OR (CmdID = ?1 AND rowid "
                        "> ?2) ORDER BY CmdID, rowid LIMIT 1");
  query.Bind(1, *after->cmd_id).Bind(2, after->key);
  return FirstKey(query);
}

std::optional<std::int64_t> SqliteTestTable::SeekId(const QString& id) {
  SqliteStatement query(
      db_, "SELECT rowid FROM Commands WHERE CmdID = ?1 ORDER BY CmdID, rowid LIMIT 1");
  query.Bind(1, id);
  return FirstKey(query);
}

QStringList SqliteTestTable::AllIds() {
  QStringList ids;
  // No order asked: SQLite then reads the IDs from the index CmdID alone, a third of the table's
  // pages; the test list sorts them anyway.
  SqliteStatement query(db_, "SELECT CmdID FROM Commands");
  while (query.Step()) ids.append(query.Text(0));
  return ids;
}

InsertOutcome SqliteTestTable::Insert(const TestRecord& record, bool check_id) {
  SqliteWriteTransaction transaction(db_);
  if (check_id) {
    if (const auto existing = SeekId(record.CmdID)) {
      return InsertOutcome{*existing, false};
    }
  }
  SqliteStatement insert(db_,
                         "INSERT INTO Commands (CmdID, CommandDetail0, CommandDetail1, "
                         "Instructions) VALUES (?1, ?2, ?3, ?4)");
  insert.Bind(1, record.CmdID, true)
      .Bind(2, record.CommandDetail0, true)
      .Bind(3, record.CommandDetail1, true)
      .Bind(4, record.Instructions, true)
      .Run();
  const std::int64_t key = db_.LastInsertRowid();
  // The change and its history row are one transaction: they are stored together or not at all.
  change_history::SqliteWriter(db_, Via()).Added(record);
  transaction.Commit();
  return InsertOutcome{key, true};
}

bool SqliteTestTable::Update(const StoredRow& shown, const std::map<QString, QString>& changes) {
  // Each field name comes from the fixed list of the table's fields, never from outside input.
  QByteArray sql = "UPDATE Commands SET ";
  int index = 1;
  for (const auto& [field, text] : changes) {
    if (!IsTestRecordField(field)) throw StoreError(QStringLiteral("Unknown field %1.").arg(field));
    if (index > 1) sql += ", ";
    sql += field.toLatin1() + " = ?" + QByteArray::number(index++);
  }
  // The row must still be the one that was shown, holding what was shown: the rowid alone could
  // have been handed to a new record after another program removed this one, and another program
  // may have stored its own changes meanwhile.
  const QByteArray at = QByteArray::number(index);
  sql += " WHERE rowid = ?" + at + " AND CmdID IS ?" + QByteArray::number(index + 1) +
         " AND IFNULL(CommandDetail0, '') = ?" + QByteArray::number(index + 2) +
         " AND IFNULL(CommandDetail1, '') = ?" + QByteArray::number(index + 3) +
         " AND IFNULL(Instructions, '') = ?" + QByteArray::number(index + 4);
  SqliteWriteTransaction transaction(db_);
  SqliteStatement update(db_, sql.constData());
  index = 1;
  for (const auto& [field, text] : changes) update.Bind(index++, text, true);
  update.Bind(index, shown.position.key);
  BindId(update, index + 1, shown.position.cmd_id);
  update.Bind(index + 2, shown.record.CommandDetail0)
      .Bind(index + 3, shown.record.CommandDetail1)
      .Bind(index + 4, shown.record.Instructions);
  update.Run();
  const bool changed = db_.Changes() > 0;
  if (changed) {
    change_history::SqliteWriter(db_, Via()).Changed(shown.record, Changed(shown, changes));
  }
  transaction.Commit();
  return changed;
}

bool SqliteTestTable::Delete(const RowPosition& position) {
  SqliteWriteTransaction transaction(db_);
  // Read under the write lock: what the history keeps is what the deletion removes.
  const std::optional<StoredRow> removed = Read(position.key);
  SqliteStatement query(db_, "DELETE FROM Commands WHERE rowid = ?1 AND CmdID IS ?2");
  query.Bind(1, position.key);
  BindId(query, 2, position.cmd_id);
  query.Run();
  const bool deleted = db_.Changes() > 0;
  if (deleted && removed) change_history::SqliteWriter(db_, Via()).Deleted(removed->record);
  transaction.Commit();
  return deleted;
}
