/*
 * Reads a PostgreSQL library's Commands table, its history and its loads over one connection the
 * store owns alone. Open sets that connection read-only before the store is built, and each method
 * then runs one statement or hands the connection to read_store.
 */
#include "core/records/engine/PgReadStore.h"

#include <utility>

#include "core/records/database/PgConnection.h"

PgReadStore::PgReadStore(std::unique_ptr<PgConnection> connection) : pg_(std::move(connection)) {}

PgReadStore::~PgReadStore() = default;

Result<std::unique_ptr<ReadStore>> PgReadStore::Open(const QString& location) {
  ASSIGN_OR_RETURN(std::unique_ptr<PgConnection> connection, PgConnection::Open(location));
  // A reader never changes the library, even by mistake of its own.
  RETURN_IF_FAILED(connection->Exec("SET default_transaction_read_only = on"));
  return std::unique_ptr<ReadStore>(new PgReadStore(std::move(connection)));
}

Result<QList<CommandRecord>> PgReadStore::Tests(int limit) {
  ASSIGN_OR_RETURN(const PgResult rows,
                   pg_->Exec(R"(SELECT "CmdID", "CommandDetail0", "CommandDetail1", )"
                             R"("Instructions" FROM "Commands" ORDER BY "CmdKey" LIMIT $1::bigint)",
                             {limit > 0 ? PgValue(QString::number(limit)) : PgValue()}));
  QList<CommandRecord> tests;
  tests.reserve(rows.Rows());
  for (int row = 0; row < rows.Rows(); ++row) {
    tests.append({rows.Text(row, 0), rows.Text(row, 1), rows.Text(row, 2), rows.Text(row, 3)});
  }
  return tests;
}

Result<qint64> PgReadStore::TestCount() {
  ASSIGN_OR_RETURN(const PgResult count, pg_->Exec(R"(SELECT count(*) FROM "Commands")"));
  // count(*) always yields exactly one row, so cell (0, 0) is always there.
  return count.Int64(0, 0);
}

Result<std::optional<CommandRecord>> PgReadStore::Test(const QString& id) {
  // Ordering by CmdKey with LIMIT 1 picks the first in table order when several rows share an id.
  ASSIGN_OR_RETURN(const PgResult rows,
                   pg_->Exec(R"(SELECT "CmdID", "CommandDetail0", "CommandDetail1", )"
                             R"("Instructions" FROM "Commands" WHERE "CmdID" = $1 )"
                             R"(ORDER BY "CmdKey" LIMIT 1)",
                             {id}));
  // An id with no row gives an empty optional, not a failure.
  if (rows.Rows() == 0) return std::optional<CommandRecord>();
  return std::optional<CommandRecord>(
      CommandRecord{rows.Text(0, 0), rows.Text(0, 1), rows.Text(0, 2), rows.Text(0, 3)});
}

Result<QList<change_history::Entry>> PgReadStore::History(const std::optional<QString>& id,
                                                          int newest) {
  return read_store::History(*pg_, id, newest);
}

Result<QList<load_records::LoadRecord>> PgReadStore::Loads(const load_records::Query& query) {
  return read_store::Loads(*pg_, query);
}
