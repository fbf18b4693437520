#include "web/WebStore.h"

#include "core/records/database/PgConnection.h"
#include "core/records/database/SqliteDatabase.h"

WebStore::WebStore(QString location) : location_(std::move(location)) {}

WebStore::~WebStore() = default;

Result<std::unique_ptr<WebStore>> WebStore::Open(const QString& location) {
  std::unique_ptr<WebStore> store(new WebStore(location));
  if (IsLibraryLocation(location)) {
    RETURN_IF_FAILED(CheckLibraryLocation(location));
    ASSIGN_OR_RETURN(store->pg_, PgConnection::Open(location));
    // A reader never changes the library, even by mistake of its own.
    RETURN_IF_FAILED(store->pg_->Exec("SET default_transaction_read_only = on"));
  } else {
    ASSIGN_OR_RETURN(store->sqlite_, SqliteDatabase::OpenReadOnly(location));
    RETURN_IF_FAILED(store->sqlite_->Execute("PRAGMA query_only = ON",
                                             QStringLiteral("could not be opened for reading")));
  }
  return store;
}

Result<QList<CommandRecord>> WebStore::Tests(int limit) {
  QList<CommandRecord> tests;
  if (pg_) {
    ASSIGN_OR_RETURN(
        const PgResult rows,
        pg_->Exec(R"(SELECT "CmdID", "CommandDetail0", "CommandDetail1", )"
                  R"("Instructions" FROM "Commands" ORDER BY "CmdKey" LIMIT $1::bigint)",
                  {limit > 0 ? PgValue(QString::number(limit)) : PgValue()}));
    tests.reserve(rows.Rows());
    for (int row = 0; row < rows.Rows(); ++row) {
      tests.append({rows.Text(row, 0), rows.Text(row, 1), rows.Text(row, 2), rows.Text(row, 3)});
    }
    return tests;
  }
  ASSIGN_OR_RETURN(SqliteStatement select,
                   SqliteStatement::Prepare(*sqlite_,
                                            "SELECT CmdID, CommandDetail0, CommandDetail1, "
                                            "Instructions FROM Commands ORDER BY rowid LIMIT ?1"));
  select.Bind(1, std::int64_t{limit > 0 ? limit : -1});
  for (;;) {
    ASSIGN_OR_RETURN(const bool row, select.Step());
    if (!row) break;
    tests.append({select.Text(0), select.Text(1), select.Text(2), select.Text(3)});
  }
  return tests;
}

Result<qint64> WebStore::TestCount() {
  if (pg_) {
    ASSIGN_OR_RETURN(const PgResult count, pg_->Exec(R"(SELECT count(*) FROM "Commands")"));
    return count.Int64(0, 0);
  }
  ASSIGN_OR_RETURN(SqliteStatement select,
                   SqliteStatement::Prepare(*sqlite_, "SELECT count(*) FROM Commands"));
  RETURN_IF_FAILED(select.Step());
  return static_cast<qint64>(select.Int64(0));
}

Result<std::optional<CommandRecord>> WebStore::Test(const QString& id) {
  if (pg_) {
    ASSIGN_OR_RETURN(const PgResult rows,
                     pg_->Exec(R"(SELECT "CmdID", "CommandDetail0", "CommandDetail1", )"
                               R"("Instructions" FROM "Commands" WHERE "CmdID" = $1 )"
                               R"(ORDER BY "CmdKey" LIMIT 1)",
                               {id}));
    if (rows.Rows() == 0) return std::optional<CommandRecord>();
    return std::optional<CommandRecord>(
        CommandRecord{rows.Text(0, 0), rows.Text(0, 1), rows.Text(0, 2), rows.Text(0, 3)});
  }
  ASSIGN_OR_RETURN(SqliteStatement select,
                   SqliteStatement::Prepare(*sqlite_,
                                            "SELECT CmdID, CommandDetail0, CommandDetail1, "
                                            "Instructions FROM Commands WHERE CmdID = ?1 "
                                            "ORDER BY rowid LIMIT 1"));
  select.Bind(1, id);
  ASSIGN_OR_RETURN(const bool row, select.Step());
  if (!row) return std::optional<CommandRecord>();
  return std::optional<CommandRecord>(
      CommandRecord{select.Text(0), select.Text(1), select.Text(2), select.Text(3)});
}

Result<QList<change_history::Entry>> WebStore::History(const std::optional<QString>& id,
                                                       int newest) {
  ASSIGN_OR_RETURN(const bool present,
                   pg_ ? change_history::IsPresent(*pg_) : change_history::IsPresent(*sqlite_));
  if (!present) return QList<change_history::Entry>{};
  ASSIGN_OR_RETURN(QList<change_history::Entry> entries,
                   pg_ ? change_history::Read(*pg_, id) : change_history::Read(*sqlite_, id));
  if (newest > 0 && entries.size() > newest) entries.resize(newest);
  return entries;
}

Result<QList<load_records::LoadRecord>> WebStore::Loads(const load_records::Query& query) {
  ASSIGN_OR_RETURN(const bool present,
                   pg_ ? load_records::IsPresent(*pg_) : load_records::IsPresent(*sqlite_));
  if (!present) return QList<load_records::LoadRecord>{};
  return pg_ ? load_records::Read(*pg_, query) : load_records::Read(*sqlite_, query);
}

Result<qint64> WebStore::DataVersion() {
  if (pg_) return qint64{0};
  ASSIGN_OR_RETURN(SqliteStatement pragma,
                   SqliteStatement::Prepare(*sqlite_, "PRAGMA data_version"));
  RETURN_IF_FAILED(pragma.Step());
  return static_cast<qint64>(pragma.Int64(0));
}
