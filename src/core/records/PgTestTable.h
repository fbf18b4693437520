#pragma once

#include "core/records/PgConnection.h"
#include "core/records/TestTable.h"

// Table "Commands" of a shared test library on a PostgreSQL server. The generated key "CmdKey"
// gives the natural order, as rowid does in a SQLite file; IDs are compared and ordered by
// character code (collation "C"), as SQLite does.
class PgTestTable : public TestTable {
 public:
  // Connects; throws StoreError naming the server when it cannot be reached.
  explicit PgTestTable(const QString& location);

  QString Name() const override { return connection_.Name(); }
  void CheckSchema() override;
  void SetLockWait(std::chrono::milliseconds wait) override { connection_.SetLockWait(wait); }
  int SessionId() const override { return connection_.SessionId(); }

  std::optional<StoredRow> Read(std::int64_t key) override;
  std::optional<std::int64_t> NextInNaturalOrder(std::optional<std::int64_t> after) override;
  std::optional<std::int64_t> NextInIdOrder(const std::optional<RowPosition>& after) override;
  std::optional<std::int64_t> SeekId(const QString& id) override;
  QStringList AllIds() override;

  InsertOutcome Insert(const TestRecord& record, bool check_id) override;
  bool Update(const StoredRow& shown, const std::map<QString, QString>& changes) override;
  bool Delete(const RowPosition& position) override;

 private:
  std::optional<std::int64_t> FirstKey(const char* sql, const std::vector<PgValue>& values);

  PgConnection connection_;
};
