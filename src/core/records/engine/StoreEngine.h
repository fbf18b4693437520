#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/common/Result.h"
#include "core/records/CommandsTable.h"
#include "core/records/exchange/TableExchange.h"
#include "core/records/loads/LoadRecords.h"

class PgConnectionPool;

// What a database location gives, by its engine: table Commands for the record views, the whole
// table for the library tool, the change history and the table of loads. OpenStoreEngine is the
// one place that tells a SQLite file from a shared test library; a new engine is one more
// implementation of this interface, picked there.
class StoreEngine {
 public:
  virtual ~StoreEngine() = default;

  // A shared test library, whose changes reach the station by notifications (a SQLite file's
  // are found by polling it).
  virtual bool IsLibrary() const = 0;
  // The location as the engine's messages name it.
  virtual const QString& Location() const = 0;

  // Table Commands, for a record view.
  virtual Result<std::unique_ptr<CommandsTable>> OpenTable() const = 0;
  // The whole table: export, import and the history, for the library tool.
  virtual Result<std::unique_ptr<TableExchange>> OpenLibrary() const = 0;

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
