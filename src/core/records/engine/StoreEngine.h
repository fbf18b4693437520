#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/common/Result.h"
#include "core/common/StationFolder.h"
#include "core/records/CommandsTable.h"
#include "core/records/engine/ChangeWatch.h"
#include "core/records/engine/ReadStore.h"
#include "core/records/exchange/TableExchange.h"
#include "core/records/loads/LoadRecords.h"

class PgConnectionPool;

// What a database location gives, by its engine: table Commands for the record views, the whole
// table for the library tool, the change history and the table of loads, the live watch of other
// programs' changes, and the store for a reader that only reads (the web view). OpenStoreEngine is
// the one place that tells a SQLite file from a shared test library; a new engine is one more
// implementation of this interface, picked there, and nothing outside this folder asks which
// engine a location has.
class StoreEngine {
 public:
  virtual ~StoreEngine() = default;

  // The location as the engine's messages name it.
  virtual const QString& Location() const = 0;

  // Table Commands, for a record view.
  virtual Result<std::unique_ptr<CommandsTable>> OpenTable() const = 0;
  // The whole table: export, import and the history, for the library tool.
  virtual Result<std::unique_ptr<TableExchange>> OpenLibrary() const = 0;
  // The location opened for reading only, on a connection of its own.
  virtual Result<std::unique_ptr<ReadStore>> OpenReadStore() const = 0;
  // Watches for other programs' changes to the location as the engine can (a library's
  // notifications on a connection and a thread of its own, a SQLite file's commit count polled
  // through the request), starting at once; it never waits for a server on the caller's thread.
  virtual std::unique_ptr<ChangeWatch> OpenWatch(WatchRequest request) const = 0;

  // At the station's start: a library made by an older setup sends notifications that name no
  // change, which costs every station a whole read of the list at each change; the station renews
  // them where its role may (the library's owner), and elsewhere works with them as they are
  // until the setup renews them. Nothing to do on a SQLite file.
  virtual void RenewNotifications() const {}
  // At the station's start: gives a database made before the change history existed its history
  // table. Fails with a notice for the user (changes go unrecorded, and why) when the station
  // may not add it.
  virtual Result<void> PrepareHistory() const = 0;
  // At the station's start: gives a database made before loads were recorded its table of loads.
  virtual Result<void> PrepareLoadRecords() const = 0;
  // Adds one load on a connection of its own (the load recorder's thread), and closes it again.
  virtual Result<void> AddLoad(const load_records::LoadRecord& record) const = 0;
  // Reads loads on a connection of its own, for reading only; none when the table is missing.
  virtual Result<QList<load_records::LoadRecord>> ReadLoads(
      const load_records::Query& query = {}) const = 0;
};

// The engine of a database location as line 1 of CommandsPos.ini gives it (and
// ReadDatabaseLocation completes it): a postgresql:// or postgres:// address names a shared test
// library, anything else the path of a SQLite file. A library's table, history and start-up checks
// go through the pool's connection when a pool is given, else through connections of their own.
// Fails when a library's address is refused (a password in it).
Result<std::unique_ptr<StoreEngine>> OpenStoreEngine(const QString& location,
                                                     PgConnectionPool* pool = nullptr);

// Begins on the pool what opening the location's engine with that pool will wait for longest and
// which writes nothing, so that it overlaps other start-up work: a library's log-in (the pool's
// first Open of the address then waits for it). Nothing for a SQLite file or an address that
// would be refused. Runs where it is called: the station calls it on its store thread.
void LogInAhead(const QString& location, PgConnectionPool& pool);

// The location as a station holds it: a SQLite file's name as its full path in the station's
// folder, so that the database stays the same one when the record views open it again later; a
// library's address as it is (an address is no path).
QString CompleteLocation(const QString& location, const StationFolder& station);
