#include "core/records/LibrarySchema.h"

#include <QMap>
#include <QStringList>

#include "core/records/database/CommandRecord.h"
#include "core/records/database/PgConnection.h"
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
// One notification per added, changed or deleted test, naming it (its key, its ID, and the ID
// it had when a change renamed it), so that a station updates its list in place instead of
// reading every ID again. What cannot be named that way says "reload": an emptied table, an ID
// too long for a notification (at most 7999 bytes). A whole import marks its own transaction
// (MarkWholeLibraryChange) and sends one notification itself.
constexpr const char* kFunctionBody =
    R"(DECLARE payload text; BEGIN )"
    R"(IF TG_LEVEL = 'STATEMENT' THEN PERFORM pg_notify('Commands', 'reload'); RETURN NULL; END IF; )"
    R"(IF current_setting('quarvel.whole_library_change', true) = 'on' THEN RETURN NULL; END IF; )"
    R"(IF TG_OP = 'INSERT' THEN )"
    R"(payload := json_build_object('op', 'added', 'key', NEW."CmdKey", 'id', NEW."CmdID"); )"
    R"(ELSIF TG_OP = 'DELETE' THEN )"
    R"(payload := json_build_object('op', 'deleted', 'key', OLD."CmdKey", 'id', OLD."CmdID"); )"
    R"(ELSIF NEW."CmdID" IS DISTINCT FROM OLD."CmdID" THEN )"
    R"(payload := json_build_object('op', 'changed', 'key', NEW."CmdKey", 'id', NEW."CmdID", )"
    R"('was', OLD."CmdID"); )"
    R"(ELSE payload := json_build_object('op', 'changed', 'key', NEW."CmdKey", 'id', NEW."CmdID"); )"
    R"(END IF; )"
    R"(IF octet_length(payload) > 7999 THEN payload := 'reload'; END IF; )"
    R"(PERFORM pg_notify('Commands', payload); RETURN NULL; END)";
// Each one statement: the triggers are made anew rather than replaced, as the older one was of
// another level (one notification per statement).
constexpr const char* kRenewTriggers[] = {
    R"(DROP TRIGGER IF EXISTS "CommandsChanged" ON "Commands")",
    R"(DROP TRIGGER IF EXISTS "CommandsEmptied" ON "Commands")",
    R"(CREATE TRIGGER "CommandsChanged" AFTER INSERT OR UPDATE OR DELETE ON "Commands" )"
    R"(FOR EACH ROW EXECUTE FUNCTION "CommandsChanged"())",
    R"(CREATE TRIGGER "CommandsEmptied" AFTER TRUNCATE ON "Commands" )"
    R"(FOR EACH STATEMENT EXECUTE FUNCTION "CommandsChanged"())"};

QByteArray CreateFunction() {
  return QByteArrayLiteral(R"(CREATE OR REPLACE FUNCTION "CommandsChanged"() RETURNS trigger )"
                           R"(LANGUAGE plpgsql AS $$)") +
         kFunctionBody + "$$";
}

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
  for (const char* field : kCommandRecordFields) {
    const QString name = QString::fromLatin1(field);
    if (!types.contains(name)) {
      differences << QStringLiteral("it has no field \"%1\"").arg(name);
    } else if (types.value(name) != QLatin1String("text")) {
      differences
          << QStringLiteral("its field \"%1\" is %2, not text").arg(name, types.value(name));
    }
  }
  for (auto it = types.cbegin(); it != types.cend(); ++it) {
    if (it.key() != QLatin1String("CmdKey") && !IsCommandRecordField(it.key())) {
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

// Whether the triggers send notifications as this station reads them: the function's text as
// the station writes it, a row trigger and the trigger for an emptied table.
Result<bool> TriggersAreCurrent(PgConnection& connection) {
  ASSIGN_OR_RETURN(
      const PgResult found,
      connection.Exec(
          R"(SELECT (SELECT count(*) FROM pg_proc WHERE proname = 'CommandsChanged' )"
          R"(AND pronamespace = (SELECT relnamespace FROM pg_class WHERE oid = )"
          R"(to_regclass('"Commands"')) AND prosrc = $1), )"
          R"((SELECT count(*) FROM pg_trigger WHERE tgrelid = to_regclass('"Commands"') AND )"
          R"(NOT tgisinternal AND ((tgname = 'CommandsChanged' AND tgtype & 1 = 1) OR )"
          R"((tgname = 'CommandsEmptied' AND tgtype & 1 = 0))))",
          {QString::fromLatin1(kFunctionBody)}));
  return found.Int64(0, 0) == 1 && found.Int64(0, 1) == 2;
}

Result<void> RenewTriggers(PgConnection& connection) {
  RETURN_IF_FAILED(connection.Exec(CreateFunction().constData(), {}, "could not be changed"));
  for (const char* sql : kRenewTriggers) {
    RETURN_IF_FAILED(connection.Exec(sql, {}, "could not be changed"));
  }
  return {};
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
  // A library made by an older setup has a trigger that only says "something changed": it is
  // replaced by the one that names the change.
  ASSIGN_OR_RETURN(const bool current, TriggersAreCurrent(connection));
  if (!current) RETURN_IF_FAILED(RenewTriggers(connection));
  RETURN_IF_FAILED(change_history::CreateIfMissing(connection));
  RETURN_IF_FAILED(load_records::CreateIfMissing(connection));
  return transaction.Commit();
}

}  // namespace library_schema

namespace library_schema {

Result<bool> NoticesAreCurrent(PgConnection& connection) { return TriggersAreCurrent(connection); }

Result<void> RenewNotices(PgConnection& connection) {
  ASSIGN_OR_RETURN(const bool current, TriggersAreCurrent(connection));
  if (current) return {};
  // Only the owner of the table and the function may replace them: another role does not try,
  // which would leave an error in the server's log at every station's start.
  ASSIGN_OR_RETURN(
      const PgResult owner,
      connection.Exec(
          R"(SELECT pg_has_role(c.relowner, 'USAGE') AND coalesce((SELECT )"
          R"(bool_and(pg_has_role(p.proowner, 'USAGE')) FROM pg_proc p WHERE p.proname = )"
          R"('CommandsChanged' AND p.pronamespace = c.relnamespace), true) FROM pg_class c )"
          R"(WHERE c.oid = to_regclass('"Commands"'))"));
  if (owner.Rows() == 0 || owner.Text(0, 0) != QLatin1String("t")) {
    return Fault{QStringLiteral("The test %1 has triggers of an older setup, and this role may not "
                                "renew them: run quarvel-test-setup --library as its owner.")
                     .arg(connection.Name())};
  }
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(connection));
  // Two stations starting at once take turns; the second finds the work done.
  RETURN_IF_FAILED(connection.Exec("SELECT pg_advisory_xact_lock($1::integer, 0)",
                                   {QString::number(kAddLockClass)}, "could not be changed"));
  ASSIGN_OR_RETURN(const bool has_table, HasTable(connection));
  if (!has_table) return {};
  ASSIGN_OR_RETURN(const bool now_current, TriggersAreCurrent(connection));
  if (now_current) return {};
  RETURN_IF_FAILED(RenewTriggers(connection));
  return transaction.Commit();
}

Result<std::int64_t> MarkWholeLibraryChange(PgConnection& connection) {
  // Set for this transaction only: rolled back with it.
  RETURN_IF_FAILED(connection.Exec("SELECT set_config('quarvel.whole_library_change', 'on', true)",
                                   {}, "could not be changed"));
  ASSIGN_OR_RETURN(const bool history, change_history::IsPresent(connection));
  if (!history) return std::int64_t{0};
  ASSIGN_OR_RETURN(
      const PgResult last,
      connection.Exec(R"(SELECT coalesce(max("ChangeID"), 0) FROM "CommandsHistory")"));
  return last.Int64(0, 0);
}

Result<void> AnnounceWholeLibraryChange(PgConnection& connection, std::int64_t history_before) {
  const QString channel = QString::fromLatin1(kChannel);
  const auto notify = [&connection, &channel](const QString& payload) -> Result<void> {
    // Sent with the commit, and not at all when the change is rolled back.
    RETURN_IF_FAILED(
        connection.Exec("SELECT pg_notify($1, $2)", {channel, payload}, "could not be changed"));
    return {};
  };
  ASSIGN_OR_RETURN(const bool history, change_history::IsPresent(connection));
  if (!history) return notify(QStringLiteral("reload"));
  // Rows another transaction wrote between this change's own (a program that writes the history
  // without locking table "Commands") would be read as this change's: then the stations read
  // the whole list rather than a range that mixes changes. xmin is the row's 32-bit transaction.
  ASSIGN_OR_RETURN(
      const PgResult range,
      connection.Exec(
          R"(SELECT min("ChangeID"), max("ChangeID"), count(*) FILTER (WHERE )"
          R"(xmin::text::bigint <> txid_current() % 4294967296) FROM "CommandsHistory" )"
          R"(WHERE "ChangeID" > $1)",
          {QString::number(history_before)}));
  if (range.IsNull(0, 0) || range.Int64(0, 2) != 0) return notify(QStringLiteral("reload"));
  return notify(QStringLiteral(R"({"op":"import","from":%1,"to":%2})")
                    .arg(range.Int64(0, 0))
                    .arg(range.Int64(0, 1)));
}

}  // namespace library_schema
