#pragma once

#include "core/records/SqliteDatabase.h"
#include "core/records/TestTable.h"

// Table Commands of a SQLite file, shared with other programs that use the file; rowid is the
// natural order.
class SqliteTestTable : public TestTable {
 public:
  // Opens an existing file read-write; never creates it.
  explicit SqliteTestTable(const QString& path);

  QString Name() const override { return db_.Path(); }
  void CheckSchema() override;
  void SetLockWait(std::chrono::milliseconds wait) override;

  std::optional<StoredRow> Read(std::int64_t key) override;
  std::optional<std::int64_t> NextInNaturalOrder(std::optional<std::int64_t> after) override;
  std::optional<std::int64_t> NextInIdOrder(const std::optional<RowPosition>& after) override;
  std::optional<std::int64_t> SeekId(const QString& id) override;
  QStringList AllIds() override;

  InsertOutcome Insert(const TestRecord& record, bool check_id) override;
  bool Update(const StoredRow& shown, const std::map<QString, QString>& changes) override;
  bool Delete(const RowPosition& position) override;

 private:
  std::optional<std::int64_t> FirstKey(SqliteStatement& query);

  SqliteDatabase db_;
};
