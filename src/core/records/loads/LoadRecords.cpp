/*
 * Reads and writes the LoadRecords table in a SQLite file or a PostgreSQL library through pairs of
 * overloads that share one column order. ValuesAfterKey turns a record into text parameters for
 * both inserts and for Fields. FromRow builds a record back from either back end's text columns.
 * PrepareForStation checks IsPresent and then creates the table in a transaction of its own. Read
 * turns a Query into the select's four parameters.
 */
#include "core/records/loads/LoadRecords.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include "core/records/database/PgConnection.h"
#include "core/records/database/SqliteDatabase.h"

namespace load_records {
namespace {

// Parameters ?1 to ?13 follow ValuesAfterKey's order; LoadID is left out so that the table
// generates it.
constexpr const char* kSqliteInsert =
    "INSERT INTO LoadRecords (LoadedAt, Host, StationFolder, UserName, AccessMode, CmdID, Slot, "
    "Board, Address, CardInstalled, Outcome, Reports, Micros) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";

// Every value is sent as text, so the three number columns are cast for the integer and bigint
// columns.
constexpr const char* kPgInsert =
    R"(INSERT INTO "LoadRecords" ("LoadedAt", "Host", "StationFolder", "UserName", )"
    R"("AccessMode", "CmdID", "Slot", "Board", "Address", "CardInstalled", "Outcome", )"
    R"("Reports", "Micros") VALUES ($1, $2, $3, $4, $5, $6, $7::integer, $8, $9, )"
    R"($10::integer, $11, $12, $13::bigint))";

// The newest loads are chosen first and then put oldest first, so that both a whole export and
// the latest page of a busy library read in one order.
constexpr const char* kSqliteSelect =
    "SELECT * FROM (SELECT LoadID, LoadedAt, Host, StationFolder, UserName, AccessMode, CmdID, "
    "Slot, Board, Address, CardInstalled, Outcome, Reports, Micros FROM LoadRecords "
    "WHERE LoadedAt >= ?1 AND LoadID > ?2 AND (?3 = '' OR instr(Host, ?3) > 0 OR "
    "instr(StationFolder, ?3) > 0) ORDER BY LoadID DESC LIMIT ?4) ORDER BY LoadID";

// A null $4 gives LIMIT NULL, which PostgreSQL reads as no limit; Read sends one when newest is 0.
// PostgreSQL needs the alias on the inner select, and $3 = '' turns the station filter off.
constexpr const char* kPgSelect =
    R"(SELECT * FROM (SELECT "LoadID", "LoadedAt", "Host", "StationFolder", "UserName", )"
    R"("AccessMode", "CmdID", "Slot", "Board", "Address", "CardInstalled", "Outcome", )"
    R"("Reports", "Micros" FROM "LoadRecords" WHERE "LoadedAt" >= $1 AND "LoadID" > $2::bigint )"
    R"(AND ($3 = '' OR strpos("Host", $3) > 0 OR strpos("StationFolder", $3) > 0) )"
    R"(ORDER BY "LoadID" DESC LIMIT $4::bigint) AS newest ORDER BY "LoadID")";

// The values after the key, as text, in the table's order.
QStringList ValuesAfterKey(const LoadRecord& record) {
  // A slot of 0 becomes a null QString, which both Add overloads store as no value. The card flag
  // becomes "1" or "0".
  return {record.loaded_at,
          record.host,
          record.station_folder,
          record.user_name,
          record.access_mode,
          record.cmd_id,
          record.slot == 0 ? QString() : QString::number(record.slot),
          record.board,
          record.address,
          record.card_installed ? QStringLiteral("1") : QStringLiteral("0"),
          record.outcome,
          record.reports,
          QString::number(record.micros)};
}

// SQLite reads a negative LIMIT as no limit, so newest 0 (all) becomes -1, while newest 50 stays
// LIMIT 50.
qint64 Limit(const Query& query) { return query.newest > 0 ? query.newest : -1; }

template <typename Row>
LoadRecord FromRow(const Row& text_at) {
  LoadRecord record;
  record.load_id = text_at(0).toLongLong();
  record.loaded_at = text_at(1);
  record.host = text_at(2);
  record.station_folder = text_at(3);
  record.user_name = text_at(4);
  record.access_mode = text_at(5);
  record.cmd_id = text_at(6);
  // A stored no-value slot reads back as text that toInt turns into 0, the record's "no slot".
  record.slot = text_at(7).toInt();
  record.board = text_at(8);
  record.address = text_at(9);
  record.card_installed = text_at(10).toInt() != 0;
  record.outcome = text_at(11);
  record.reports = text_at(12);
  record.micros = text_at(13).toLongLong();
  return record;
}

}  // namespace

Result<bool> IsPresent(const SqliteDatabase& db) {
  ASSIGN_OR_RETURN(SqliteStatement query,
                   SqliteStatement::Prepare(
                       db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
  // The table name is bound, not spliced into the SQL; Step is true exactly when the row exists.
  query.Bind(1, QString::fromLatin1(kTable));
  return query.Step();
}

Result<bool> IsPresent(PgConnection& connection) {
  ASSIGN_OR_RETURN(const PgResult found,
                   connection.Exec(R"(SELECT to_regclass('"LoadRecords"') IS NOT NULL)"));
  return found.Text(0, 0) == QLatin1String("t");
}

Result<void> CreateIfMissing(const SqliteDatabase& db) {
  ASSIGN_OR_RETURN(const bool present, IsPresent(db));
  // kSchemaSql is a plain CREATE TABLE, which fails when the table exists, so presence is checked
  // first.
  if (present) return {};
  return db.Execute(kSchemaSql, QStringLiteral("could not be given its table of loads"));
}

Result<void> CreateIfMissing(PgConnection& connection) {
  // Runs every statement in array order with no presence check, so the function exists before the
  // trigger that calls it.
  for (const char* sql : kLibrarySchemaSql) {
    RETURN_IF_FAILED(connection.Exec(sql, {}, "could not be given its table of loads"));
  }
  return {};
}

Result<void> PrepareForStation(PgConnection& connection) {
  // A database that already has the table is not written to at all.
  ASSIGN_OR_RETURN(const bool present, IsPresent(connection));
  if (present) return {};
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(connection));
  RETURN_IF_FAILED(CreateIfMissing(connection));
  return transaction.Commit();
}

Result<void> PrepareForStation(const SqliteDatabase& db) {
  ASSIGN_OR_RETURN(const bool present, IsPresent(db));
  if (present) return {};
  ASSIGN_OR_RETURN(SqliteWriteTransaction transaction, SqliteWriteTransaction::Begin(db));
  RETURN_IF_FAILED(CreateIfMissing(db));
  return transaction.Commit();
}

Result<void> Add(const SqliteDatabase& db, const LoadRecord& record) {
  ASSIGN_OR_RETURN(SqliteWriteTransaction transaction, SqliteWriteTransaction::Begin(db));
  ASSIGN_OR_RETURN(SqliteStatement insert, SqliteStatement::Prepare(db, kSqliteInsert));
  // Thirteen values; index 6 is Slot, bound as ?7.
  const QStringList values = ValuesAfterKey(record);
  for (int i = 0; i < values.size(); ++i) {
    // Only the slot is ever no value: a load without one.
    insert.Bind(i + 1, values.at(i), i == 6);
  }
  RETURN_IF_FAILED(insert.Run());
  return transaction.Commit();
}

Result<void> Add(PgConnection& connection, const LoadRecord& record) {
  std::vector<PgValue> values;
  const QStringList texts = ValuesAfterKey(record);
  values.reserve(static_cast<std::size_t>(texts.size()));
  for (int i = 0; i < texts.size(); ++i) {
    // An empty slot text becomes a null parameter, so $7::integer never sees '' (slot 2 goes as
    // "2"). Other empty texts go as ''.
    values.emplace_back(i == 6 && texts.at(i).isEmpty() ? PgValue() : PgValue(texts.at(i)));
  }
  // One statement is its own transaction.
  RETURN_IF_FAILED(connection.Exec(kPgInsert, values, "could not record the load"));
  return {};
}

Result<QList<LoadRecord>> Read(const SqliteDatabase& db, const Query& query) {
  ASSIGN_OR_RETURN(SqliteStatement select, SqliteStatement::Prepare(db, kSqliteSelect));
  // With the Query defaults, since '' is below any LoadedAt text, LoadID > 0 keeps every generated
  // key, and station '' disables the filter, so all rows are read.
  select.Bind(1, query.since).Bind(2, query.after_id).Bind(3, query.station);
  select.Bind(4, Limit(query));
  QList<LoadRecord> records;
  for (;;) {
    // A failing step returns its error, and the rows read before it are dropped.
    ASSIGN_OR_RETURN(const bool row, select.Step());
    if (!row) break;
    records << FromRow([&select](int column) { return select.Text(column); });
  }
  return records;
}

Result<QList<LoadRecord>> Read(PgConnection& connection, const Query& query) {
  ASSIGN_OR_RETURN(
      const PgResult result,
      connection.Exec(kPgSelect,
                      {query.since, QString::number(query.after_id), query.station,
                       query.newest > 0 ? PgValue(QString::number(query.newest)) : PgValue()}));
  QList<LoadRecord> records;
  for (int row = 0; row < result.Rows(); ++row) {
    records << FromRow([&result, row](int column) { return result.Text(row, column); });
  }
  return records;
}

QString SinceText(const QString& value) {
  const QDate date = QDate::fromString(value, Qt::ISODate);
  // The size check accepts only the bare YYYY-MM-DD form. Being a prefix of every LoadedAt on that
  // day, it compares at or below all of them, which makes a date count from the start of its day.
  if (date.isValid() && value.size() == 10) return date.toString(Qt::ISODate);
  QDateTime time = QDateTime::fromString(value, Qt::ISODateWithMs);
  if (!time.isValid()) return {};
  // A time with no Z or offset parses as local; it is relabelled as UTC, not converted, so its
  // digits stay as written.
  if (time.timeSpec() == Qt::LocalTime) time.setTimeSpec(Qt::UTC);
  // Written with milliseconds and Z, in the same form as loaded_at, so that the text comparison in
  // SQL orders it by time.
  return time.toUTC().toString(Qt::ISODateWithMs);
}

QStringList Fields(const LoadRecord& record) {
  // The generated key goes first, matching kColumns.
  return QStringList{QString::number(record.load_id)} + ValuesAfterKey(record);
}

}  // namespace load_records
