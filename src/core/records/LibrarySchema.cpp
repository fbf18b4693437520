#include "core/records/LibrarySchema.h"

#include <QMap>
#include <QStringList>

#include "core/records/database/PgConnection.h"
#include "core/records/database/TestRecord.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"

namespace library_schema {

namespace {

constexpr const char* kCreateTable =
    R"(CREATE TABLE "Commands" ("CmdKey" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, )"
    R"("CmdID" text COLLATE "C", "CommandDetail0" text, "CommandDetail1" text, )"
    R"("Instructions" text))";
constexpr const char* kCreateIndex =
    R"(CREATE INDEX IF NOT EXISTS "CmdID" ON "Commands" ("CmdID" NULLS FIRST, "CmdKey"))";
constexpr const char* kCreateFunction =
    R"(CREATE OR REPLACE FUNCTION "CommandsChanged"() RETURNS trigger LANGUAGE plpgsql AS )"
    R"($$BEGIN PERFORM pg_notify('Commands', TG_OP); RETURN NULL; END$$)";
constexpr const char* kCreateTrigger =
    R"(CREATE OR REPLACE TRIGGER "CommandsChanged" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE )"
    R"(ON "Commands" FOR EACH STATEMENT EXECUTE FUNCTION "CommandsChanged"())";

Result<bool> HasTable(PgConnection& connection) {
  ASSIGN_OR_RETURN(const PgResult found,
                   connection.Exec(R"(SELECT to_regclass('"Commands"') IS NOT NULL)"));
  return found.Text(0, 0) == QLatin1String("t");
}

// How the columns differ from the table the station needs, one item per difference.
Result<QStringList> ColumnDifferences(PgConnection& connection) {
  ASSIGN_OR_RETURN(
      const PgResult columns,
      connection.Exec(
          R"(SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.attidentity <> '' )"
          R"(FROM pg_attribute a WHERE a.attrelid = to_regclass('"Commands"') AND a.attnum > 0 )"
          R"(AND NOT a.attisdropped ORDER BY a.attnum)"));
  QMap<QString, QString> types;
  QMap<QString, bool> identity;
  for (int row = 0; row < columns.Rows(); ++row) {
    types.insert(columns.Text(row, 0), columns.Text(row, 1));
    identity.insert(columns.Text(row, 0), columns.Text(row, 2) == QLatin1String("t"));
  }
  QStringList differences;
  if (!types.contains(QStringLiteral("CmdKey"))) {
    differences << QStringLiteral("it has no key field \"CmdKey\"");
  } else if (types.value(QStringLiteral("CmdKey")) != QLatin1String("bigint") ||
             !identity.value(QStringLiteral("CmdKey"))) {
    differences << QStringLiteral("its field \"CmdKey\" is %1, not a generated bigint key")
                       .arg(types.value(QStringLiteral("CmdKey")));
  }
  for (const char* field : kTestRecordFields) {
    const QString name = QString::fromLatin1(field);
    if (!types.contains(name)) {
      differences << QStringLiteral("it has no field \"%1\"").arg(name);
    } else if (types.value(name) != QLatin1String("text")) {
      differences
          << QStringLiteral("its field \"%1\" is %2, not text").arg(name, types.value(name));
    }
  }
  for (auto it = types.cbegin(); it != types.cend(); ++it) {
    if (it.key() != QLatin1String("CmdKey") && !IsTestRecordField(it.key())) {
      differences
          << QStringLiteral("it has a field \"%1\" the station does not know").arg(it.key());
    }
  }
  return differences;
}

// Empty when index "CmdID" leads with field "CmdID"; otherwise what is wrong with it.
Result<QString> IndexDifference(PgConnection& connection) {
  ASSIGN_OR_RETURN(
      const PgResult index,
      connection.Exec(
          R"(SELECT a.attname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid )"
          R"(LEFT JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] )"
          R"(WHERE i.indrelid = to_regclass('"Commands"') AND c.relname = 'CmdID')"));
  if (index.Rows() == 0) return QStringLiteral("has no index \"CmdID\" on table \"Commands\".");
  if (index.Text(0, 0) != QLatin1String("CmdID")) {
    return QStringLiteral("has an index \"CmdID\" that is not on field \"CmdID\".");
  }
  return QString();
}

Result<bool> HasTrigger(PgConnection& connection) {
  ASSIGN_OR_RETURN(
      const PgResult count,
      connection.Exec(
          R"(SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass('"Commands"') )"
          R"(AND tgname = 'CommandsChanged' AND NOT tgisinternal)"));
  return count.Int64(0, 0) > 0;
}

}  // namespace

Result<QString> Difference(PgConnection& connection, bool missing_parts_allowed) {
  ASSIGN_OR_RETURN(const bool has_table, HasTable(connection));
  if (!has_table) {
    return missing_parts_allowed ? QString() : QStringLiteral("has no table \"Commands\".");
  }
  ASSIGN_OR_RETURN(const QStringList columns, ColumnDifferences(connection));
  if (!columns.isEmpty()) {
    return QStringLiteral("has a table \"Commands\" of another shape: %1.")
        .arg(columns.join(QStringLiteral("; ")));
  }
  if (missing_parts_allowed) {
    ASSIGN_OR_RETURN(const QString index, IndexDifference(connection));
    // A missing index is made by the setup; one on another field is not the station's.
    return index.contains(QLatin1String("not on field")) ? index : QString();
  }
  ASSIGN_OR_RETURN(QString index, IndexDifference(connection));
  if (!index.isEmpty()) return index;
  ASSIGN_OR_RETURN(const bool has_trigger, HasTrigger(connection));
  if (!has_trigger) {
    return QStringLiteral(
        "has no trigger \"CommandsChanged\" on table \"Commands\": other "
        "stations' changes would not be seen.");
  }
  return QString();
}

Result<void> Create(PgConnection& connection) {
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(connection));
  // Two set-ups at once take turns rather than both creating the table.
  RETURN_IF_FAILED(connection.Exec("SELECT pg_advisory_xact_lock($1::integer, 0)",
                                   {QString::number(kAddLockClass)}, "could not be changed"));
  ASSIGN_OR_RETURN(const QString difference, Difference(connection, true));
  if (!difference.isEmpty()) {
    return Fault{
        QStringLiteral("The test %1 %2 Nothing was changed.").arg(connection.Name(), difference)};
  }
  ASSIGN_OR_RETURN(const bool has_table, HasTable(connection));
  if (!has_table) RETURN_IF_FAILED(connection.Exec(kCreateTable, {}, "could not be changed"));
  RETURN_IF_FAILED(connection.Exec(kCreateIndex, {}, "could not be changed"));
  ASSIGN_OR_RETURN(const bool has_trigger, HasTrigger(connection));
  if (!has_trigger) {
    RETURN_IF_FAILED(connection.Exec(kCreateFunction, {}, "could not be changed"));
    RETURN_IF_FAILED(connection.Exec(kCreateTrigger, {}, "could not be changed"));
  }
  RETURN_IF_FAILED(change_history::CreateIfMissing(connection));
  RETURN_IF_FAILED(load_records::CreateIfMissing(connection));
  return transaction.Commit();
}

}  // namespace library_schema
