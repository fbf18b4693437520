#include "core/records/database/PgConnection.h"
#include "core/records/history/ChangeHistory.h"

// The change history of a shared test library.
namespace change_history {
namespace {

constexpr const char* kInsertHead =
    R"(INSERT INTO "CommandsHistory" ("ChangedAt", "Host", "UserName", "Action", "Via", )"
    R"("CmdID", "ChangedFields", "OldCmdID", "OldCommandDetail0", "OldCommandDetail1", )"
    R"("OldInstructions", "NewCmdID", "NewCommandDetail0", "NewCommandDetail1", )"
    R"("NewInstructions", "Note"))";

// Sixteen text columns.
const std::vector<const char*> kColumns(16, "");

// The same table and columns, as COPY names them.
constexpr const char* kCopyTarget =
    R"("CommandsHistory" ("ChangedAt", "Host", "UserName", "Action", "Via", "CmdID", )"
    R"("ChangedFields", "OldCmdID", "OldCommandDetail0", "OldCommandDetail1", )"
    R"("OldInstructions", "NewCmdID", "NewCommandDetail0", "NewCommandDetail1", )"
    R"("NewInstructions", "Note"))";

constexpr const char* kSelectSql =
    R"(SELECT "ChangeID", "ChangedAt", "Host", "UserName", "Action", "Via", "CmdID", )"
    R"("ChangedFields", "OldCmdID", "OldCommandDetail0", "OldCommandDetail1", )"
    R"("OldInstructions", "NewCmdID", "NewCommandDetail0", "NewCommandDetail1", )"
    R"("NewInstructions", "Note" FROM "CommandsHistory" )";

std::optional<CommandRecord> ReadValues(const PgResult& result, int row, int first) {
  bool any = false;
  CommandRecord values;
  for (int i = 0; i < kFieldCount; ++i) {
    any = any || !result.IsNull(row, first + i);
    Field(values, i) = result.Text(row, first + i);
  }
  return any ? std::optional<CommandRecord>(values) : std::nullopt;
}

}  // namespace

Result<QString> ShapeDifference(PgConnection& connection) {
  ASSIGN_OR_RETURN(const PgResult result,
                   connection.Exec(R"(SELECT attname FROM pg_attribute WHERE attrelid = )"
                                   R"(to_regclass('"CommandsHistory"') AND attnum > 0 )"
                                   R"(AND NOT attisdropped)"));
  QStringList fields;
  for (int row = 0; row < result.Rows(); ++row) fields << result.Text(row, 0);
  return ShapeDifference(fields);
}

Result<bool> IsPresent(PgConnection& connection) {
  ASSIGN_OR_RETURN(const PgResult found,
                   connection.Exec(R"(SELECT to_regclass('"CommandsHistory"') IS NOT NULL)"));
  return found.Text(0, 0) == QLatin1String("t");
}

Result<void> CreateIfMissing(PgConnection& connection) {
  for (const char* sql : kLibrarySchemaSql) {
    RETURN_IF_FAILED(connection.Exec(sql, {}, "could not be given its change history"));
  }
  return {};
}

PgWriter::PgWriter(PgConnection& connection, QString via, bool enabled, bool batched)
    : Writer(std::move(via)), connection_(connection), enabled_(enabled), batched_(batched) {}

Result<std::unique_ptr<PgWriter>> PgWriter::Open(PgConnection& connection, QString via,
                                                 bool batched) {
  ASSIGN_OR_RETURN(const bool enabled, IsPresent(connection));
  return std::unique_ptr<PgWriter>(new PgWriter(connection, std::move(via), enabled, batched));
}

Result<void> PgWriter::Store(const RowValues& values) {
  pending_.insert(pending_.end(), values.begin(), values.end());
  if (!batched_) return Flush();
  return {};
}

Result<void> PgWriter::Flush() {
  if (pending_.empty()) return {};
  // An import's many rows are copied in; a single change is one INSERT, one round trip.
  if (batched_) {
    RETURN_IF_FAILED(CopyRows(connection_, kCopyTarget, kColumns.size(), pending_));
  } else {
    RETURN_IF_FAILED(ExecRows(connection_, kInsertHead, kColumns, pending_));
  }
  pending_.clear();
  return {};
}

Result<QList<Entry>> Read(PgConnection& connection, const std::optional<QString>& cmd_id) {
  ASSIGN_OR_RETURN(const bool present, IsPresent(connection));
  if (!present) {
    return Fault{QStringLiteral("The test %1 has no change history.").arg(connection.Name())};
  }
  QByteArray sql = kSelectSql;
  std::vector<PgValue> values;
  if (cmd_id) {
    sql += R"(WHERE "CmdID" = $1 OR "OldCmdID" = $1 )";
    values.push_back(*cmd_id);
  }
  sql += R"(ORDER BY "ChangeID" DESC)";
  ASSIGN_OR_RETURN(const PgResult result, connection.Exec(sql.constData(), values));
  QList<Entry> entries;
  const int rows = result.Rows();
  entries.reserve(rows);
  for (int row = 0; row < rows; ++row) {
    Entry entry;
    entry.change_id = result.Int64(row, 0);
    entry.changed_at = result.Text(row, 1);
    entry.host = result.Text(row, 2);
    entry.user_name = result.Text(row, 3);
    entry.action = result.Text(row, 4);
    entry.via = result.Text(row, 5);
    entry.cmd_id = result.Text(row, 6);
    const QString fields = result.Text(row, 7);
    if (!fields.isEmpty()) entry.changed_fields = fields.split(QLatin1Char(','));
    entry.old_values = ReadValues(result, row, 8);
    entry.new_values = ReadValues(result, row, 12);
    entry.note = result.Text(row, 16);
    entries.append(std::move(entry));
  }
  return entries;
}

}  // namespace change_history
