#include "setup/LibrarySetup.h"

#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "core/records/DatabaseLocation.h"
#include "core/records/LibrarySchema.h"
#include "core/records/PgConnection.h"
#include "core/records/SqliteDatabase.h"
#include "core/records/StoreError.h"

namespace library_setup {

namespace {

constexpr int kNamedAtMost = 10;

std::unique_ptr<PgConnection> Connect(const QString& location, const QString& role) {
  CheckLibraryLocation(location);
  return role.isEmpty() ? std::make_unique<PgConnection>(location)
                        : std::make_unique<PgConnection>(location, role);
}

PgValue Value(const SqliteStatement& row, int column) {
  if (row.IsNull(column)) return std::nullopt;
  return row.Text(column);
}

}  // namespace

QString Prepare(const QString& location, const QString& role) {
  try {
    const auto connection = Connect(location, role);
    library_schema::Create(*connection);
  } catch (const StoreError& error) {
    return error.Message();
  }
  return {};
}

CopyOutcome CopyTests(const QString& sqlite_file, const QString& location, const QString& role) {
  CopyOutcome outcome;
  try {
    SqliteDatabase source(sqlite_file);
    const auto connection = Connect(location, role);
    const QString difference = library_schema::Difference(*connection, false);
    if (!difference.isEmpty()) {
      outcome.error =
          QStringLiteral("The test %1 %2 Run %3 --library first.")
              .arg(connection->Name(), difference, QStringLiteral("quarvel-test-setup"));
      return outcome;
    }
    PgTransaction transaction(*connection);
    // No station adds an ID while the copy looks for the ones it brings.
    connection->Exec(R"(LOCK TABLE "Commands" IN SHARE ROW EXCLUSIVE MODE)", {},
                     "could not be changed");
    QStringList present;
    SqliteStatement ids(
        source, "SELECT DISTINCT CmdID FROM Commands WHERE CmdID IS NOT NULL ORDER BY CmdID");
    while (ids.Step()) {
      const PgResult found =
          connection->Exec(R"(SELECT 1 FROM "Commands" WHERE "CmdID" = $1 LIMIT 1)", {ids.Text(0)});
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
                          .arg(source.Path(), present.join(QStringLiteral(", ")));
      return outcome;
    }
    SqliteStatement rows(source,
                         "SELECT CmdID, CommandDetail0, CommandDetail1, Instructions FROM Commands "
                         "ORDER BY rowid");
    while (rows.Step()) {
      connection->Exec(R"(INSERT INTO "Commands" ("CmdID", "CommandDetail0", "CommandDetail1", )"
                       R"("Instructions") VALUES ($1, $2, $3, $4))",
                       {Value(rows, 0), Value(rows, 1), Value(rows, 2), Value(rows, 3)},
                       "could not be changed");
      ++outcome.copied;
    }
    transaction.Commit();
  } catch (const StoreError& error) {
    outcome.error = error.Message() + QStringLiteral(" Nothing was copied.");
    outcome.copied = 0;
  }
  return outcome;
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
