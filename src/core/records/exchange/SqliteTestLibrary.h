#pragma once

#include "core/records/SqliteDatabase.h"
#include "core/records/exchange/TestLibrary.h"

// The test library of an SQLite test database: table Commands in rowid order.
class SqliteTestLibrary : public TestLibrary {
 public:
  explicit SqliteTestLibrary(const QString& path) : db_(path) {}

  QList<StoredTest> ReadAll() const override;
  ImportPlan Import(const QList<TestRecord>& incoming, bool replace, const QString& via,
                    const std::optional<QList<StoredTest>>& confirmed_deletions) override;
  QList<change_history::Entry> History(const std::optional<QString>& cmd_id) const override;

 private:
  void Apply(const ImportPlan& plan, const QString& via);

  SqliteDatabase db_;
};
