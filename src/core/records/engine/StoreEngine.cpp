/*
 * Picks the engine for a location and answers the location questions that depend on the engine,
 * each by asking IsLibraryLocation.
 */
#include "core/records/engine/StoreEngine.h"

#include "core/records/database/PgConnection.h"
#include "core/records/engine/PgEngine.h"
#include "core/records/engine/SqliteEngine.h"

Result<std::unique_ptr<StoreEngine>> OpenStoreEngine(const QString& location,
                                                     PgConnectionPool* pool) {
  if (IsLibraryLocation(location)) {
    // A library address that CheckLibraryLocation refuses fails here, before any engine exists;
    // anything that is not a library address becomes a SQLite engine without a check.
    RETURN_IF_FAILED(CheckLibraryLocation(location));
    return std::unique_ptr<StoreEngine>(std::make_unique<PgEngine>(location, pool));
  }
  return std::unique_ptr<StoreEngine>(std::make_unique<SqliteEngine>(location));
}

void LogInAhead(const QString& location, PgConnectionPool& pool) {
  // For a refused address this does nothing and reports nothing; the refusal comes from
  // OpenStoreEngine.
  if (IsLibraryLocation(location) && CheckLibraryLocation(location)) pool.OpenAhead(location);
}

QString CompleteLocation(const QString& location, const StationFolder& station) {
  return IsLibraryLocation(location) ? location : station.File(location);
}
