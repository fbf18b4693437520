#pragma once

#include <memory>

#include "core/records/CommandsTable.h"
#include "core/records/database/PgConnection.h"

// Table "Commands" of a shared test library on a PostgreSQL server. The generated key "CmdKey"
// gives the natural order, as rowid does in a SQLite file; IDs are compared and ordered by
// character code (collation "C"), as SQLite does.
class PgCommandsTable : public CommandsTable {
 public:
  // Connects, through the station's pool when given (sharing its connection to the library);
  // fails naming the server when it cannot be reached.
  static Result<std::unique_ptr<PgCommandsTable>> Open(const QString& location,
                                                       PgConnectionPool* pool = nullptr);

  QString Name() const override { return connection_->Name(); }
  Result<void> CheckSchema() override;
  Result<void> SetLockWait(std::chrono::milliseconds wait) override {
    return connection_->SetLockWait(wait);
  }
  int SessionId() const override { return connection_->SessionId(); }

  Result<std::optional<StoredRow>> Read(std::int64_t key) override;
  Result<std::optional<std::int64_t>> NextInNaturalOrder(
      std::optional<std::int64_t> after) override;
  Result<std::optional<std::int64_t>> NextInIdOrder(
      const std::optional<RowPosition>& after) override;
  Result<std::optional<std::int64_t>> SeekId(const QString& id) override;
  Result<QStringList> AllIds() override;
  Result<std::optional<QList<LibraryChange>>> RecordedChanges(std::int64_t first,
                                                              std::int64_t last) override;

  Result<InsertOutcome> Insert(const CommandRecord& record, bool check_id) override;
  Result<bool> Update(const StoredRow& shown, const std::map<QString, QString>& changes) override;
  Result<bool> Delete(const RowPosition& position) override;

 private:
  explicit PgCommandsTable(std::shared_ptr<PgConnection> connection)
      : connection_(std::move(connection)) {}
  Result<std::optional<std::int64_t>> FirstKey(const char* sql, const std::vector<PgValue>& values);

  std::shared_ptr<PgConnection> connection_;  // perhaps shared with the station's other views
};
