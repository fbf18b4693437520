/*
 * Wraps a CommandsTable so that each of its calls runs on a shared StoreThread. When that thread
 * already has a call in flight, the call is refused with a "still busy" fault rather than queued.
 * Each method forwards to the wrapped table through OnStoreThread, which also copies the table's
 * session id after every call. The name and session id are thus kept on this side for use without
 * a call to the thread. OpenCommandsTableOffThread opens the table on the thread and wraps it;
 * given no thread, it returns the plain table.
 */
#include "core/records/OffThreadTable.h"

#include "core/records/engine/StoreEngine.h"

OffThreadTable::OffThreadTable(std::unique_ptr<CommandsTable> table,
                               std::shared_ptr<StoreThread> thread)
    : table_(std::move(table)),
      thread_(std::move(thread)),
      name_(table_->Name()),
      session_id_(table_->SessionId()) {}

OffThreadTable::~OffThreadTable() = default;

namespace {

Fault StillBusy(const QString& name) {
  return Fault{QStringLiteral("The test database %1 is still busy with the station's previous "
                              "operation; nothing was done.")
                   .arg(name)};
}

}  // namespace

template <typename Call>
std::invoke_result_t<Call&> OffThreadTable::OnStoreThread(Call call) {
  // A call made while another one runs does nothing and returns the fault; it is not queued behind
  // the running one.
  if (thread_->InFlight()) return StillBusy(name_);
  return thread_->Run([this, &call] {
    auto outcome = call();
    // Read on the store thread right after the call, since the call may change the table's
    // session.
    session_id_ = table_->SessionId();
    return outcome;
  });
}

Result<void> OffThreadTable::CheckSchema() {
  return OnStoreThread([this] { return table_->CheckSchema(); });
}

Result<std::optional<std::int64_t>> OffThreadTable::OthersChangeCount() {
  // While busy this returns an empty count, not the fault, so a caller asking for the count gets
  // "unknown" rather than an error.
  if (thread_->InFlight()) return std::optional<std::int64_t>();
  return OnStoreThread([this] { return table_->OthersChangeCount(); });
}

Result<void> OffThreadTable::SetLockWait(std::chrono::milliseconds wait) {
  return OnStoreThread([this, wait] { return table_->SetLockWait(wait); });
}

Result<std::optional<StoredRow>> OffThreadTable::Read(std::int64_t key) {
  return OnStoreThread([this, key] { return table_->Read(key); });
}

Result<std::optional<std::int64_t>> OffThreadTable::NextInNaturalOrder(
    std::optional<std::int64_t> after) {
  return OnStoreThread([this, after] { return table_->NextInNaturalOrder(after); });
}

Result<std::optional<std::int64_t>> OffThreadTable::NextInIdOrder(
    const std::optional<RowPosition>& after) {
  return OnStoreThread([this, &after] { return table_->NextInIdOrder(after); });
}

Result<std::optional<std::int64_t>> OffThreadTable::SeekId(const QString& id) {
  return OnStoreThread([this, &id] { return table_->SeekId(id); });
}

Result<QStringList> OffThreadTable::AllIds() {
  return OnStoreThread([this] { return table_->AllIds(); });
}

Result<std::optional<QList<LibraryChange>>> OffThreadTable::RecordedChanges(std::int64_t first,
                                                                            std::int64_t last) {
  return OnStoreThread([this, first, last] { return table_->RecordedChanges(first, last); });
}

Result<InsertOutcome> OffThreadTable::Insert(const CommandRecord& record, bool check_id) {
  return OnStoreThread([this, &record, check_id] { return table_->Insert(record, check_id); });
}

Result<bool> OffThreadTable::Update(const StoredRow& shown,
                                    const std::map<QString, QString>& changes) {
  return OnStoreThread([this, &shown, &changes] { return table_->Update(shown, changes); });
}

Result<bool> OffThreadTable::Delete(const RowPosition& position) {
  return OnStoreThread([this, &position] { return table_->Delete(position); });
}

Result<std::unique_ptr<CommandsTable>> OpenCommandsTableOffThread(
    const QString& location, PgConnectionPool* pool, const std::shared_ptr<StoreThread>& thread) {
  ASSIGN_OR_RETURN(const std::unique_ptr<StoreEngine> engine, OpenStoreEngine(location, pool));
  // Without a thread, calls on the returned table run on the caller's thread.
  if (thread == nullptr) return engine->OpenTable();
  // The engine is opened on the caller's thread; only opening the table waits for the store
  // thread, and it is refused when that thread is busy.
  if (thread->InFlight()) return StillBusy(location);
  ASSIGN_OR_RETURN(std::unique_ptr<CommandsTable> table,
                   thread->Run([&engine] { return engine->OpenTable(); }));
  return std::unique_ptr<CommandsTable>(std::make_unique<OffThreadTable>(std::move(table), thread));
}
