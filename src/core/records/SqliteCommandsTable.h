#pragma once

#include <memory>

#include "core/records/CommandsTable.h"
#include "core/records/database/SqliteDatabase.h"

// Table Commands of a SQLite file, shared with other programs that use the file; rowid is the
// natural order.
class SqliteCommandsTable : public CommandsTable {
 public:
  // Opens an existing file read-write; never creates it.
  static Result<std::unique_ptr<SqliteCommandsTable>> Open(const QString& path);

  QString Name() const override { return db_->Path(); }
  Result<void> CheckSchema() override;
  Result<std::optional<std::int64_t>> OthersChangeCount() override;
  // Table Commands with its four fields and index CmdID, and a change history (if any) of the
  // station's shape; the message names the file and what differs.
  static Result<void> CheckSchemaOf(const SqliteDatabase& db);
  Result<void> SetLockWait(std::chrono::milliseconds wait) override;

  Result<std::optional<StoredRow>> Read(std::int64_t key) override;
  Result<std::optional<std::int64_t>> NextInNaturalOrder(
      std::optional<std::int64_t> after) override;
  Result<std::optional<std::int64_t>> NextInIdOrder(
      const std::optional<RowPosition>& after) override;
  Result<std::optional<std::int64_t>> SeekId(const QString& id) override;
  Result<QStringList> AllIds() override;

  Result<InsertOutcome> Insert(const CommandRecord& record, bool check_id) override;
  Result<bool> Update(const StoredRow& shown, const std::map<QString, QString>& changes) override;
  Result<bool> Delete(const RowPosition& position) override;

 private:
  explicit SqliteCommandsTable(std::unique_ptr<SqliteDatabase> db) : db_(std::move(db)) {}
  // The key of the first row the query gives, none without a row.
  static Result<std::optional<std::int64_t>> FirstKey(Result<SqliteStatement> query);

  std::unique_ptr<SqliteDatabase> db_;
};
