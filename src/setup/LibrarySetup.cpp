#include "setup/LibrarySetup.h"

#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "core/records/DatabaseLocation.h"
#include "core/records/LibrarySchema.h"
#include "core/records/PgConnection.h"
#include "core/records/SqliteDatabase.h"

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

// The copy, or the failure of a store; a refusal is an outcome with its error.
Result<CopyOutcome> Copy(const QString& sqlite_file, const QString& location, const QString& role) {
  CopyOutcome outcome;
  ASSIGN_OR_RETURN(const auto source, SqliteDatabase::Open(sqlite_file));
  ASSIGN_OR_RETURN(const auto connection, Connect(location, role));
  ASSIGN_OR_RETURN(const QString difference, library_schema::Difference(*connection, false));
  if (!difference.isEmpty()) {
    outcome.error = QStringLiteral("The test %1 %2 Run %3 --library first.")
                        .arg(connection->Name(), difference, QStringLiteral("quarvel-test-setup"));
    return outcome;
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
    outcome.error = QStringLiteral(
                        "The test %1 holds %2 of the tests of %3 already (%4). "
                        "Nothing was copied.")
                        .arg(connection->Name())
                        .arg(count)
                        .arg(source->Path(), present.join(QStringLiteral(", ")));
    return outcome;
  }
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
    ++outcome.copied;
  }
  RETURN_IF_FAILED(transaction.Commit());
  return outcome;
}

}  // namespace

QString Prepare(const QString& location, const QString& role) {
  const auto connection = Connect(location, role);
  if (!connection) return connection.Error();
  const Result<void> created = library_schema::Create(**connection);
  return created ? QString() : created.Error();
}

QString MakeReader(const QString& location, const QString& role, const QString& reader) {
  const auto made = [&]() -> Result<void> {
    ASSIGN_OR_RETURN(const auto connection, Connect(location, role));
    ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(*connection));
    ASSIGN_OR_RETURN(
        const PgResult exists,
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
  }();
  return made ? QString() : made.Error();
}

CopyOutcome CopyTests(const QString& sqlite_file, const QString& location, const QString& role) {
  Result<CopyOutcome> copied = Copy(sqlite_file, location, role);
  if (copied) return std::move(copied).Value();
  CopyOutcome failed;
  failed.error = copied.Error() + QStringLiteral(" Nothing was copied.");
  return failed;
}

QString StationLocation(const QString& path, QString* error) {
  const QFileInfo info(path);
  if (!info.isDir()) return path;
  const Result<QString> location = ReadDatabaseLocation(path);
  if (!location) {
    *error = location.Error();
    return {};
  }
  return *location;
}

}  // namespace library_setup
