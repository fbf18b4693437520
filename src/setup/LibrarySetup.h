#pragma once

#include <QString>
#include <QStringList>

#include "core/common/Result.h"

// The setup's work on a shared test library: making its table, key, index and trigger, and
// copying a station's tests into it from the station's SQLite file.
namespace library_setup {

// Connects to the library (as role when one is given, else as the location names). A library
// that already has the station's shape is only checked, never altered, so that a station's own
// role, which may not alter the table, sets up a station; otherwise what is missing is created in
// one transaction. Returns the GRANT statements the station's role (the one the location names)
// still needs before a station can use the library, none when it has its rights.
Result<QStringList> Prepare(const QString& location, const QString& role);

// Makes (or keeps) the role reader, able to log in and to read the library's tables and nothing
// more (SELECT on "Commands", "CommandsHistory" and "LoadRecords"): the role for the web view.
// Works as role when one is given.
Result<void> MakeReader(const QString& location, const QString& role, const QString& reader);

// Copies every test of the SQLite file into the library, in the file's natural order, in one
// transaction: all of them or none. IDs that the library holds already are refused by name, and
// nothing is copied. Gives the number of tests copied.
Result<int> CopyTests(const QString& sqlite_file, const QString& location, const QString& role);

// The database location line 1 of a station's CommandsPos.ini names, with a relative SQLite path
// taken from the station's folder; a path that is not a folder is given as it is (a file). Fails
// when the folder has no location.
Result<QString> StationLocation(const QString& path);

}  // namespace library_setup
