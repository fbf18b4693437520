#pragma once

#include <QString>

// Where a station keeps its test database: line 1 of CommandsPos.ini in the station folder names
// it: a SQLite file relative to that folder unless it is a full path, or the address of a shared
// test library (postgresql://...), which OpenTestTable and OpenTestLibrary tell apart.
struct DatabaseLocation {
  static constexpr const char* kLocationFile = "CommandsPos.ini";

  QString path;   // the database as named, a file joined to the station folder when one was given
  QString error;  // why the location could not be read, naming the file; empty on success

  bool ok() const { return error.isEmpty(); }
};

// Reads the location file of the station in station_dir, or of the working directory when
// station_dir is empty (as the station itself does).
DatabaseLocation ReadDatabaseLocation(const QString& station_dir = {});
