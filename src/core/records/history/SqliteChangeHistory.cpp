#include <sqlite3.h>

#include "core/records/database/SqliteDatabase.h"
#include "core/records/history/ChangeHistory.h"

// The change history of a SQLite file.
namespace change_history {
namespace {

constexpr const char* kInsertSql =
    "INSERT INTO CommandsHistory (ChangedAt, Host, UserName, Action, Via, CmdID, ChangedFields, "
    "OldCmdID, OldCommandDetail0, OldCommandDetail1, OldInstructions, NewCmdID, "
    "NewCommandDetail0, NewCommandDetail1, NewInstructions, Note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";

constexpr const char* kSelectSql =
    "SELECT ChangeID, ChangedAt, Host, UserName, Action, Via, CmdID, ChangedFields, "
    "OldCmdID, OldCommandDetail0, OldCommandDetail1, OldInstructions, NewCmdID, "
    "NewCommandDetail0, NewCommandDetail1, NewInstructions, Note FROM CommandsHistory ";

std::optional<CommandRecord> ReadValues(const SqliteStatement& row, int first) {
  bool any = false;
  CommandRecord values;
  for (int i = 0; i < kFieldCount; ++i) {
    any = any || !row.IsNull(first + i);
    Field(values, i) = row.Text(first + i);
  }
  return any ? std::optional<CommandRecord>(values) : std::nullopt;
}

}  // namespace

Result<QString> ShapeDifference(const SqliteDatabase& db) {
  ASSIGN_OR_RETURN(
      SqliteStatement query,
      SqliteStatement::Prepare(db, "SELECT name FROM pragma_table_info('CommandsHistory')"));
  QStringList fields;
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, query.Step());
    if (!row) break;
    fields << query.Text(0);
  }
  return ShapeDifference(fields);
}

Result<bool> IsPresent(const SqliteDatabase& db) {
  ASSIGN_OR_RETURN(SqliteStatement query,
                   SqliteStatement::Prepare(
                       db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
  query.Bind(1, QString::fromLatin1(kTable));
  return query.Step();
}

Result<void> CreateIfMissing(const SqliteDatabase& db) {
  ASSIGN_OR_RETURN(const bool present, IsPresent(db));
  if (present) return {};
  char* message = nullptr;
  if (sqlite3_exec(db.Handle(), kSchemaSql, nullptr, nullptr, &message) != SQLITE_OK) {
    sqlite3_free(message);
    return db.Failure(QStringLiteral("could not be given its change history"));
  }
  return {};
}

SqliteWriter::SqliteWriter(QString via) : Writer(std::move(via)) {}

Result<std::unique_ptr<SqliteWriter>> SqliteWriter::Open(const SqliteDatabase& db, QString via) {
  std::unique_ptr<SqliteWriter> writer(new SqliteWriter(std::move(via)));
  ASSIGN_OR_RETURN(const bool present, IsPresent(db));
  if (present) {
    ASSIGN_OR_RETURN(SqliteStatement insert, SqliteStatement::Prepare(db, kInsertSql));
    writer->insert_ = std::make_unique<SqliteStatement>(std::move(insert));
  }
  return writer;
}

SqliteWriter::~SqliteWriter() = default;

Result<void> SqliteWriter::Store(const RowValues& values) {
  SqliteStatement& insert = *insert_;
  insert.Reset();
  for (int i = 0; i < static_cast<int>(values.size()); ++i) {
    if (values[i]) {
      insert.Bind(i + 1, *values[i]);
    } else {
      insert.Bind(i + 1, QString(), true);
    }
  }
  return insert.Run();
}

Result<QList<Entry>> Read(const SqliteDatabase& db, const std::optional<QString>& cmd_id) {
  ASSIGN_OR_RETURN(const bool present, IsPresent(db));
  if (!present) {
    return Fault{QStringLiteral("The test database %1 has no change history.").arg(db.Path())};
  }
  QByteArray sql = kSelectSql;
  if (cmd_id) sql += "WHERE CmdID = ?1 OR OldCmdID = ?1 ";
  sql += "ORDER BY ChangeID DESC";
  ASSIGN_OR_RETURN(SqliteStatement query, SqliteStatement::Prepare(db, sql.constData()));
  if (cmd_id) query.Bind(1, *cmd_id);
  QList<Entry> entries;
  for (;;) {
    ASSIGN_OR_RETURN(const bool found, query.Step());
    if (!found) break;
    Entry entry;
    entry.change_id = query.Int64(0);
    entry.changed_at = query.Text(1);
    entry.host = query.Text(2);
    entry.user_name = query.Text(3);
    entry.action = query.Text(4);
    entry.via = query.Text(5);
    entry.cmd_id = query.Text(6);
    const QString fields = query.Text(7);
    if (!fields.isEmpty()) entry.changed_fields = fields.split(QLatin1Char(','));
    entry.old_values = ReadValues(query, 8);
    entry.new_values = ReadValues(query, 12);
    entry.note = query.Text(16);
    entries.append(std::move(entry));
  }
  return entries;
}

}  // namespace change_history
