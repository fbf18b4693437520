#include "setup/LibrarySetup.h"

#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "core/records/DatabaseLocation.h"
#include "core/records/LibrarySchema.h"
#include "core/records/database/PgClientLibrary.h"
#include "core/records/database/PgConnection.h"
#include "core/records/database/SqliteDatabase.h"
#include "core/records/history/ChangeHistory.h"

namespace library_setup {

namespace {

constexpr int kNamedAtMost = 10;

Result<std::unique_ptr<PgConnection>> Connect(const QString& location, const QString& role) {
  RETURN_IF_FAILED(CheckLibraryLocation(location));
  return role.isEmpty() ? PgConnection::Open(location) : PgConnection::Open(location, role);
}

PgValue Value(const SqliteStatement& row, int column) {
  if (row.IsNull(column)) return std::nullopt;
  return row.Text(column);
}

// Why a copy did not happen: refused (its message says that nothing was copied), or a store that
// failed midway.
enum class CopyFailure { kRefused, kStore };

// The number of tests copied.
Result<int> Copy(const QString& sqlite_file, const QString& location, const QString& role) {
  int copied = 0;
  ASSIGN_OR_RETURN(const auto source, SqliteDatabase::Open(sqlite_file));
  ASSIGN_OR_RETURN(const auto connection, Connect(location, role));
  ASSIGN_OR_RETURN(const QString difference, library_schema::Difference(*connection, false));
  if (!difference.isEmpty()) {
    return Fault(QStringLiteral("The test %1 %2 Run %3 --library first.")
                     .arg(connection->Name(), difference, QStringLiteral("quarvel-test-setup")),
                 CopyFailure::kRefused);
  }
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(*connection));
  // No station adds an ID while the copy looks for the ones it brings.
  RETURN_IF_FAILED(connection->Exec(R"(LOCK TABLE "Commands" IN SHARE ROW EXCLUSIVE MODE)", {},
                                    "could not be changed"));
  QStringList present;
  ASSIGN_OR_RETURN(
      SqliteStatement ids,
      SqliteStatement::Prepare(
          *source, "SELECT DISTINCT CmdID FROM Commands WHERE CmdID IS NOT NULL ORDER BY CmdID"));
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, ids.Step());
    if (!row) break;
    ASSIGN_OR_RETURN(
        const PgResult found,
        connection->Exec(R"(SELECT 1 FROM "Commands" WHERE "CmdID" = $1 LIMIT 1)", {ids.Text(0)}));
    if (found.Rows() > 0) present << QStringLiteral("\"%1\"").arg(ids.Text(0));
  }
  if (!present.isEmpty()) {
    const int count = static_cast<int>(present.size());
    if (count > kNamedAtMost) {
      present = present.mid(0, kNamedAtMost);
      present << QStringLiteral("and %1 more").arg(count - kNamedAtMost);
    }
    return Fault(
        QStringLiteral("The test %1 holds %2 of the tests of %3 already (%4). Nothing was copied.")
            .arg(connection->Name())
            .arg(count)
            .arg(source->Path(), present.join(QStringLiteral(", "))),
        CopyFailure::kRefused);
  }
  // The copied tests are recorded as an import is: one row per test added, one for the copy.
  ASSIGN_OR_RETURN(const auto history,
                   change_history::PgWriter::Open(
                       *connection, QStringLiteral("copy of %1").arg(source->Path()), true));
  ASSIGN_OR_RETURN(SqliteStatement rows,
                   SqliteStatement::Prepare(*source,
                                            "SELECT CmdID, CommandDetail0, CommandDetail1, "
                                            "Instructions FROM Commands ORDER BY rowid"));
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, rows.Step());
    if (!row) break;
    RETURN_IF_FAILED(connection->Exec(
        R"(INSERT INTO "Commands" ("CmdID", "CommandDetail0", "CommandDetail1", )"
        R"("Instructions") VALUES ($1, $2, $3, $4))",
        {Value(rows, 0), Value(rows, 1), Value(rows, 2), Value(rows, 3)}, "could not be changed"));
    RETURN_IF_FAILED(history->Added({rows.Text(0), rows.Text(1), rows.Text(2), rows.Text(3)}));
    ++copied;
  }
  RETURN_IF_FAILED(
      history->Imported(QStringLiteral("%1 tests copied from %2").arg(copied).arg(source->Path())));
  RETURN_IF_FAILED(history->Flush());
  RETURN_IF_FAILED(transaction.Commit());
  return copied;
}

// The role a station connects as: the user the location names, else the connection's own when
// the setup works as the station; empty when neither tells (libpq's default at the station PC).
QString StationRole(const QString& location, const QString& role, PgConnection& connection) {
  QString named = LibraryLocationUser(location);
  if (!named.isEmpty() || !role.isEmpty()) return named;
  return QString::fromUtf8(Pq().PQuser(connection.Handle()));
}

QString Quoted(QString name) {
  return QStringLiteral("\"%1\"").arg(name.replace(u'"', QStringLiteral("\"\"")));
}

// The GRANT statements station_role lacks on the library's schema and tables.
Result<QStringList> MissingGrants(PgConnection& connection, const QString& station_role) {
  ASSIGN_OR_RETURN(const PgResult exists,
                   connection.Exec("SELECT 1 FROM pg_roles WHERE rolname = $1", {station_role}));
  if (exists.Rows() == 0) {
    return QStringList{
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '...';").arg(Quoted(station_role))};
  }
  // One row for the schema and one per table with the rights missing on it, comma-separated.
  ASSIGN_OR_RETURN(
      const PgResult missing,
      connection.Exec(
          R"(SELECT 0, 'SCHEMA ' || quote_ident(n.nspname), 'USAGE' FROM pg_class c )"
          R"(JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.oid = to_regclass('"Commands"') )"
          R"(AND NOT has_schema_privilege($1::name, n.oid, 'USAGE') )"
          R"(UNION ALL SELECT t.pos, quote_ident(t.name), string_agg(p.priv, ', ' ORDER BY p.pos) )"
          R"(FROM (VALUES ('Commands', 1), ('CommandsHistory', 2)) AS t(name, pos) )"
          R"(CROSS JOIN (VALUES ('SELECT', 1), ('INSERT', 2), ('UPDATE', 3), ('DELETE', 4)) )"
          R"(AS p(priv, pos) WHERE to_regclass(quote_ident(t.name)) IS NOT NULL )"
          R"(AND (t.name = 'Commands' OR p.pos <= 2) )"
          R"(AND NOT has_table_privilege($1::name, to_regclass(quote_ident(t.name)), p.priv) )"
          R"(GROUP BY t.name, t.pos ORDER BY 1)",
          {station_role}));
  QStringList grants;
  for (int row = 0; row < missing.Rows(); ++row) {
    grants << QStringLiteral("GRANT %1 ON %2 TO %3;")
                  .arg(missing.Text(row, 2), missing.Text(row, 1), Quoted(station_role));
  }
  return grants;
}

// Whether the library has the whole shape a station needs: nothing for the setup to make.
Result<bool> IsComplete(PgConnection& connection) {
  ASSIGN_OR_RETURN(const QString difference, library_schema::Difference(connection, false));
  if (!difference.isEmpty()) return false;
  ASSIGN_OR_RETURN(const bool notices_current, library_schema::NoticesAreCurrent(connection));
  if (!notices_current) return false;
  return change_history::IsPresent(connection);
}

}  // namespace

Result<QStringList> Prepare(const QString& location, const QString& role) {
  ASSIGN_OR_RETURN(const auto connection, Connect(location, role));
  ASSIGN_OR_RETURN(const bool complete, IsComplete(*connection));
  if (!complete) {
    const Result<void> created = library_schema::Create(*connection);
    const bool refused_to_role =
        !created && (created.Error().contains(QLatin1String("permission denied")) ||
                     created.Error().contains(QLatin1String("must be owner")));
    if (refused_to_role && role.isEmpty()) {
      QString message = created.Error();
      if (!message.endsWith(u'.')) message += u'.';
      return Fault{message +
                   QStringLiteral(" The library lacks part of what a station needs, and this role "
                                  "may not add it: run the setup once with --as and a role that "
                                  "may create tables (the library's owner).")};
    }
    if (!created) return Fault{created.Error()};
  }
  const QString station_role = StationRole(location, role, *connection);
  if (station_role.isEmpty()) return QStringList();
  return MissingGrants(*connection, station_role);
}

Result<void> MakeReader(const QString& location, const QString& role, const QString& reader) {
  ASSIGN_OR_RETURN(const auto connection, Connect(location, role));
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(*connection));
  ASSIGN_OR_RETURN(const PgResult exists,
                   connection->Exec("SELECT count(*) FROM pg_roles WHERE rolname = $1", {reader}));
  // The role's name reaches the statements quoted by the server itself (format's %I).
  QList<QByteArray> statements;
  const char* const kStatements[] = {
      "SELECT format('CREATE ROLE %I LOGIN', $1::text)",
      "SELECT format('GRANT CONNECT ON DATABASE %I TO %I', current_database(), $1::text)",
      "SELECT format('GRANT USAGE ON SCHEMA public TO %I', $1::text)",
      R"(SELECT format('GRANT SELECT ON "Commands", "CommandsHistory", "LoadRecords" TO %I', $1::text))"};
  for (const char* make : kStatements) {
    if (make == kStatements[0] && exists.Int64(0, 0) > 0) continue;
    ASSIGN_OR_RETURN(const PgResult sql, connection->Exec(make, {reader}));
    statements << sql.Text(0, 0).toUtf8();
  }
  for (const QByteArray& statement : std::as_const(statements))
    RETURN_IF_FAILED(connection->Exec(statement.constData(), {}, "could not be changed"));
  return transaction.Commit();
}

Result<int> CopyTests(const QString& sqlite_file, const QString& location, const QString& role) {
  Result<int> copied = Copy(sqlite_file, location, role);
  if (copied || copied.Kind().Is(CopyFailure::kRefused)) return copied;
  return Fault(copied.Error() + QStringLiteral(" Nothing was copied."), CopyFailure::kStore);
}

Result<QString> StationLocation(const QString& path) {
  const QFileInfo info(path);
  if (!info.isDir()) return path;
  return ReadDatabaseLocation(StationFolder(info.absoluteFilePath()));
}

}  // namespace library_setup
