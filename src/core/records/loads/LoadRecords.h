#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "core/common/Result.h"

class PgConnection;
class SqliteDatabase;

// Every Load Test on record: table LoadRecords of the station's test database (a SQLite file or a
// shared test library, where every station's loads meet), one row per load, written when the
// load ends. What the loads were is kept apart from the tests, so that a station that may not
// record its loads still loads.
namespace load_records {

inline constexpr const char* kTable = "LoadRecords";
// The notification channel a shared library signals each new load on.
inline constexpr const char* kChannel = "LoadRecords";

// The fields in the table's order; the CSV export's header.
inline constexpr std::array<const char*, 14> kColumns = {
    "LoadID", "LoadedAt", "Host",    "StationFolder", "UserName", "AccessMode", "CmdID",
    "Slot",   "Board",    "Address", "CardInstalled", "Outcome",  "Reports",    "Micros"};

inline constexpr const char* kSchemaSql =
    "CREATE TABLE LoadRecords (LoadID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "LoadedAt TEXT NOT NULL, Host TEXT NOT NULL, StationFolder TEXT NOT NULL, "
    "UserName TEXT NOT NULL, AccessMode TEXT NOT NULL, CmdID TEXT, Slot INTEGER, Board TEXT, "
    "Address TEXT, CardInstalled INTEGER NOT NULL, Outcome TEXT NOT NULL, "
    "Reports TEXT NOT NULL, Micros INTEGER NOT NULL);\n"
    "CREATE INDEX LoadRecordsLoadedAt ON LoadRecords (LoadedAt);\n";

// The same table in a shared test library, with the trigger that tells listeners of each new
// load. Every statement may run again and changes nothing then.
inline constexpr const char* kLibrarySchemaSql[] = {
    R"(CREATE TABLE IF NOT EXISTS "LoadRecords" ()"
    R"("LoadID" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "LoadedAt" text NOT NULL, )"
    R"("Host" text NOT NULL, "StationFolder" text NOT NULL, "UserName" text NOT NULL, )"
    R"("AccessMode" text NOT NULL, "CmdID" text, "Slot" integer, "Board" text, )"
    R"("Address" text, "CardInstalled" integer NOT NULL, "Outcome" text NOT NULL, )"
    R"("Reports" text NOT NULL, "Micros" bigint NOT NULL))",
    R"(CREATE INDEX IF NOT EXISTS "LoadRecordsLoadedAt" ON "LoadRecords" ("LoadedAt"))",
    R"(CREATE OR REPLACE FUNCTION "LoadRecordsAdded"() RETURNS trigger LANGUAGE plpgsql AS )"
    R"($$BEGIN PERFORM pg_notify('LoadRecords', TG_OP); RETURN NULL; END$$)",
    R"(CREATE OR REPLACE TRIGGER "LoadRecordsAdded" AFTER INSERT )"
    R"(ON "LoadRecords" FOR EACH STATEMENT EXECUTE FUNCTION "LoadRecordsAdded"())",
};

// One load as recorded.
struct LoadRecord {
  qint64 load_id = 0;
  QString loaded_at;  // UTC, ISO 8601 with milliseconds and Z
  QString host;
  QString station_folder;
  QString user_name;
  QString access_mode;  // "Operator" or "Programmer"
  QString cmd_id;
  int slot = 0;  // 1 to 3; 0 (stored as no value) when no slot was selected
  QString board;
  QString address;
  bool card_installed = false;
  QString outcome;  // "sent", "failed" or "not sent"
  QString reports;  // every report shown, CR LF between them
  qint64 micros = 0;
};

// Which loads to read: all of them by default, oldest first.
struct Query {
  QString since;        // loaded at or after this UTC date or time (ISO 8601 text)
  QString station;      // text in the host or the station folder
  qint64 after_id = 0;  // only loads recorded after this one
  int newest = 0;       // only this many, the newest (still oldest first); 0 for all
};

Result<bool> IsPresent(const SqliteDatabase& db);
Result<bool> IsPresent(PgConnection& connection);

// Creates the table inside the caller's write transaction when it is missing.
Result<void> CreateIfMissing(const SqliteDatabase& db);
Result<void> CreateIfMissing(PgConnection& connection);

// At the station's start: gives a database made before loads were recorded its table, in a
// transaction of its own. Fails when the station may not add it; the station still starts and
// tells of it at its first load.
Result<void> PrepareForStation(const SqliteDatabase& db);
Result<void> PrepareForStation(PgConnection& connection);

// Adds one load in a transaction of its own; the key is generated.
Result<void> Add(const SqliteDatabase& db, const LoadRecord& record);
Result<void> Add(PgConnection& connection, const LoadRecord& record);

Result<QList<LoadRecord>> Read(const SqliteDatabase& db, const Query& query = {});
Result<QList<LoadRecord>> Read(PgConnection& connection, const Query& query = {});

// A --since value as the text LoadedAt is compared with: a date (YYYY-MM-DD, from its start in
// UTC) or a date and time (with Z or an offset, else UTC). Empty when it is neither.
QString SinceText(const QString& value);

// The fields of a load as text, in the table's order (the CSV row).
QStringList Fields(const LoadRecord& record);

}  // namespace load_records
