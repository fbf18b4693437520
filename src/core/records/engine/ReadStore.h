#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "core/common/Result.h"
#include "core/records/database/CommandRecord.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"

// A store opened for reading only, as a viewer of it (the web view) reads it: it never changes
// the store, even by a mistake of its own, and takes no station's lock. One connection, used on
// one thread.
class ReadStore {
 public:
  virtual ~ReadStore() = default;

  // The tests in natural order: all of them, or the first limit.
  virtual Result<QList<CommandRecord>> Tests(int limit) = 0;
  virtual Result<qint64> TestCount() = 0;
  virtual Result<std::optional<CommandRecord>> Test(const QString& id) = 0;
  // The changes newest first, of one test or of all; none where the store keeps no history.
  virtual Result<QList<change_history::Entry>> History(const std::optional<QString>& id,
                                                       int newest) = 0;
  // The loads on record, oldest first; none where the store keeps none yet.
  virtual Result<QList<load_records::LoadRecord>> Loads(const load_records::Query& query) = 0;
  // See CommandsTable::OthersChangeCount: what a SQLite file's watch asks; none for a store that
  // tells of its changes itself.
  virtual Result<std::optional<std::int64_t>> OthersChangeCount() {
    return std::optional<std::int64_t>();
  }
};

// The history and the loads as a read store gives them, on either engine's connection (the
// change-history and load-record functions take both): none where the table is not there yet.
namespace read_store {

template <typename Connection>
Result<QList<change_history::Entry>> History(Connection& connection,
                                             const std::optional<QString>& id, int newest) {
  ASSIGN_OR_RETURN(const bool present, change_history::IsPresent(connection));
  if (!present) return QList<change_history::Entry>{};
  ASSIGN_OR_RETURN(QList<change_history::Entry> entries, change_history::Read(connection, id));
  if (newest > 0 && entries.size() > newest) entries.resize(newest);
  return entries;
}

template <typename Connection>
Result<QList<load_records::LoadRecord>> Loads(Connection& connection,
                                              const load_records::Query& query) {
  ASSIGN_OR_RETURN(const bool present, load_records::IsPresent(connection));
  if (!present) return QList<load_records::LoadRecord>{};
  return load_records::Read(connection, query);
}

}  // namespace read_store
