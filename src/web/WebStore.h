#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

#include "core/common/Result.h"
#include "core/records/database/CommandRecord.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"

class ChangeWatch;
class ReadStore;
class StoreEngine;

// The store the web view shows, opened for reading only as its engine opens it (a SQLite file
// read-only, so the view never changes the file or takes a station's lock; a library on a
// connection that needs no more than SELECT). One connection, used on the server's thread.
class WebStore {
 public:
  // Opens the SQLite file or the library that the location names.
  static Result<std::unique_ptr<WebStore>> Open(const QString& location);
  ~WebStore();
  WebStore(const WebStore&) = delete;
  WebStore& operator=(const WebStore&) = delete;

  const QString& Location() const { return location_; }

  // The tests in natural order: all of them, or the first limit.
  Result<QList<CommandRecord>> Tests(int limit = 0);
  Result<qint64> TestCount();
  Result<std::optional<CommandRecord>> Test(const QString& id);
  // The changes newest first, of one test or of all; none where the store keeps no history.
  Result<QList<change_history::Entry>> History(const std::optional<QString>& id, int newest);
  // The loads on record, oldest first; none where the store keeps none yet.
  Result<QList<load_records::LoadRecord>> Loads(const load_records::Query& query);

  // Watches the store for other programs' changes, as its engine can: a library on channels, a
  // SQLite file asked every poll on this store's own connection. The store must outlive it.
  std::unique_ptr<ChangeWatch> OpenWatch(const QStringList& channels,
                                         std::chrono::milliseconds poll);

 private:
  WebStore(QString location, std::unique_ptr<StoreEngine> engine,
           std::unique_ptr<ReadStore> reader);

  QString location_;
  std::unique_ptr<StoreEngine> engine_;
  std::unique_ptr<ReadStore> reader_;
};
