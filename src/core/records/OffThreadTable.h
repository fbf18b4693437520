#pragma once

#include <atomic>
#include <memory>

#include "core/records/CommandsTable.h"
#include "core/records/StoreThread.h"

class PgConnectionPool;

// Table Commands of any engine with every call made on the station's store thread (see
// StoreThread), so that the window keeps answering whatever the database does; the outcome of
// each call is the engine's own, a failure at the engine's deadline included.
//
// The table's connection does one call at a time. A call that arrives while another is in the
// store can come only from a timer that ran during the wait; it is not made: the change count
// is then unknown for now (a watch asks again at its next poll), and any other call fails,
// naming the database, with nothing done.
class OffThreadTable : public CommandsTable {
 public:
  OffThreadTable(std::unique_ptr<CommandsTable> table, std::shared_ptr<StoreThread> thread);
  ~OffThreadTable() override;
  OffThreadTable(const OffThreadTable&) = delete;
  OffThreadTable& operator=(const OffThreadTable&) = delete;

  QString Name() const override { return name_; }
  Result<void> CheckSchema() override;
  int SessionId() const override { return session_id_; }
  Result<std::optional<std::int64_t>> OthersChangeCount() override;
  Result<void> SetLockWait(std::chrono::milliseconds wait) override;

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
  template <typename Call>
  std::invoke_result_t<Call&> OnStoreThread(Call call);

  std::unique_ptr<CommandsTable> table_;
  std::shared_ptr<StoreThread> thread_;
  QString name_;
  // The connection's server session as of the last call: a reconnect on the store thread may
  // change it, and the window's thread asks for it while a call is in the store.
  std::atomic<int> session_id_;
};

// Opens table Commands at the location as its engine opens it (OpenStoreEngine), connecting on the
// store thread, and gives it back making its calls there. Without a store thread, opens it for
// calls where they are made.
Result<std::unique_ptr<CommandsTable>> OpenCommandsTableOffThread(
    const QString& location, PgConnectionPool* pool, const std::shared_ptr<StoreThread>& thread);
