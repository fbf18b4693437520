#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/common/Result.h"
#include "core/records/database/CommandRecord.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"

class PgConnection;
class SqliteDatabase;

// The store the web view shows, opened for reading only: a SQLite file opened read-only (so the
// view never changes the file or takes a station's lock), or a shared library on a connection
// that needs no more than SELECT. One connection, used on the server's thread.
class WebStore {
 public:
  // Opens the SQLite file or the library that the location names.
  static Result<std::unique_ptr<WebStore>> Open(const QString& location);
  ~WebStore();
  WebStore(const WebStore&) = delete;
  WebStore& operator=(const WebStore&) = delete;

  const QString& Location() const { return location_; }
  bool IsLibrary() const { return pg_ != nullptr; }

  // The tests in natural order: all of them, or the first limit.
  Result<QList<CommandRecord>> Tests(int limit = 0);
  Result<qint64> TestCount();
  Result<std::optional<CommandRecord>> Test(const QString& id);
  // The changes newest first, of one test or of all; none where the store keeps no history.
  Result<QList<change_history::Entry>> History(const std::optional<QString>& id, int newest);
  // The loads on record, oldest first; none where the store keeps none yet.
  Result<QList<load_records::LoadRecord>> Loads(const load_records::Query& query);

  // A number that changes whenever another connection commits a change to a SQLite file
  // (PRAGMA data_version); 0 for a library, which tells of changes by notification.
  Result<qint64> DataVersion();

 private:
  explicit WebStore(QString location);

  QString location_;
  std::unique_ptr<SqliteDatabase> sqlite_;
  std::unique_ptr<PgConnection> pg_;
};
