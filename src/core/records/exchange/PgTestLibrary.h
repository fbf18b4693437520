#pragma once

#include "core/records/PgConnection.h"
#include "core/records/exchange/TestLibrary.h"

// The tests of a shared test library: table "Commands" in the order of its key "CmdKey".
class PgTestLibrary : public TestLibrary {
 public:
  // Connects; throws StoreError naming the server when it cannot be reached.
  explicit PgTestLibrary(const QString& location) : connection_(location) {}

  QList<StoredTest> ReadAll() const override;
  ImportPlan Import(const QList<TestRecord>& incoming, bool replace, const QString& via,
                    const std::optional<QList<StoredTest>>& confirmed_deletions) override;
  QList<change_history::Entry> History(const std::optional<QString>& cmd_id) const override;

 private:
  void Apply(const ImportPlan& plan, const QString& via);

  // Reading needs the connection too; a read changes nothing in the library.
  mutable PgConnection connection_;
};
