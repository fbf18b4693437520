#pragma once

#include <QString>

#include "core/common/Result.h"
#include "core/common/StationFolder.h"

// Where a station keeps its test database: line 1 of CommandsPos.ini in the station folder names
// it: a SQLite file relative to that folder unless it is a full path, or the address of a shared
// test library (postgresql://...), which OpenStoreEngine tells apart.
namespace database_location {

inline constexpr const char* kLocationFile = "CommandsPos.ini";
// One line naming the database: a path (at most kMaxLength characters, the longest path Linux
// opens) or an address, with room to spare.
inline constexpr qint64 kFileMaxBytes = 8192;
inline constexpr qsizetype kMaxLength = 4096;

}  // namespace database_location

// Reads the location file of the station in its folder. A file is given as a full path in the
// station folder; a library address as it stands. A failure names the file; a missing file's
// failure has the kind ReadFailure::kMissing.
Result<QString> ReadDatabaseLocation(const StationFolder& station);
