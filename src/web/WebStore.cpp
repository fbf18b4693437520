/*
 * Opens a store's engine and the engine's read side, then answers every query by passing it to the
 * read side. The engine is kept alongside so that watches can be opened on it for as long as the
 * store lives. Open succeeds only when both steps succeed; the first step to fail returns its
 * error as it stands.
 */
#include "web/WebStore.h"

#include <utility>

#include "core/records/engine/StoreEngine.h"

WebStore::WebStore(QString location, std::unique_ptr<StoreEngine> engine,
                   std::unique_ptr<ReadStore> reader)
    : location_(std::move(location)), engine_(std::move(engine)), reader_(std::move(reader)) {}

WebStore::~WebStore() = default;

Result<std::unique_ptr<WebStore>> WebStore::Open(const QString& location) {
  ASSIGN_OR_RETURN(std::unique_ptr<StoreEngine> engine, OpenStoreEngine(location));
  ASSIGN_OR_RETURN(std::unique_ptr<ReadStore> reader, engine->OpenReadStore());
  // The constructor is private, so the object is made with new here rather than with make_unique.
  return std::unique_ptr<WebStore>(new WebStore(location, std::move(engine), std::move(reader)));
}

Result<QList<CommandRecord>> WebStore::Tests(int limit) { return reader_->Tests(limit); }

Result<qint64> WebStore::TestCount() { return reader_->TestCount(); }

Result<std::optional<CommandRecord>> WebStore::Test(const QString& id) { return reader_->Test(id); }

Result<QList<change_history::Entry>> WebStore::History(const std::optional<QString>& id,
                                                       int newest) {
  return reader_->History(id, newest);
}

Result<QList<load_records::LoadRecord>> WebStore::Loads(const load_records::Query& query) {
  return reader_->Loads(query);
}

std::unique_ptr<ChangeWatch> WebStore::OpenWatch(const QStringList& channels,
                                                 std::chrono::milliseconds poll) {
  WatchRequest request;
  // The count is asked of this store's own reader, reached through the captured pointer, each time
  // the watch calls it.
  request.others_change_count = [this] { return reader_->OthersChangeCount(); };
  request.poll = poll;
  request.channels = channels;
  return engine_->OpenWatch(std::move(request));
}
