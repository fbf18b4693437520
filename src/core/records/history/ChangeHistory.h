#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/common/Result.h"
#include "core/records/database/CommandRecord.h"

class PgConnection;
class PgConnectionPool;
class SqliteDatabase;
class SqliteStatement;

// The change history of a test database (a SQLite file or a shared test library): table
// CommandsHistory, one row for every test added,
// changed or deleted (and one for every import), written in the same transaction as the change
// itself, so that a change and its record never part. Triggers refuse every UPDATE and DELETE of
// the table: what is recorded stays as it was recorded.
namespace change_history {

inline constexpr const char* kTable = "CommandsHistory";

// The table and its guards, for a new test database and for one made before the history existed.
inline constexpr const char* kSchemaSql =
    "CREATE TABLE CommandsHistory (ChangeID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "ChangedAt TEXT NOT NULL, Host TEXT NOT NULL, UserName TEXT NOT NULL, Action TEXT NOT NULL, "
    "Via TEXT NOT NULL, CmdID TEXT, ChangedFields TEXT, "
    "OldCmdID TEXT, OldCommandDetail0 TEXT, OldCommandDetail1 TEXT, OldInstructions TEXT, "
    "NewCmdID TEXT, NewCommandDetail0 TEXT, NewCommandDetail1 TEXT, NewInstructions TEXT, "
    "Note TEXT);\n"
    "CREATE TRIGGER CommandsHistoryNoUpdate BEFORE UPDATE ON CommandsHistory BEGIN "
    "SELECT RAISE(ABORT, 'the change history of the test database cannot be changed'); END;\n"
    "CREATE TRIGGER CommandsHistoryNoDelete BEFORE DELETE ON CommandsHistory BEGIN "
    "SELECT RAISE(ABORT, 'the change history of the test database cannot be deleted'); END;\n";

// What a history row says was done.
inline constexpr const char* kAdd = "add";
inline constexpr const char* kChange = "change";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kImport = "import";

// Which program made a change.
inline constexpr const char* kViaWindow = "window";

// The same table in a shared test library, with a function and triggers that raise an exception
// on every UPDATE, DELETE and TRUNCATE of it. Every statement may run again and changes nothing
// then.
inline constexpr const char* kLibrarySchemaSql[] = {
    R"(CREATE TABLE IF NOT EXISTS "CommandsHistory" ()"
    R"("ChangeID" bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "ChangedAt" text NOT NULL, )"
    R"("Host" text NOT NULL, "UserName" text NOT NULL, "Action" text NOT NULL, )"
    R"("Via" text NOT NULL, "CmdID" text, "ChangedFields" text, "OldCmdID" text, )"
    R"("OldCommandDetail0" text, "OldCommandDetail1" text, "OldInstructions" text, )"
    R"("NewCmdID" text, "NewCommandDetail0" text, "NewCommandDetail1" text, )"
    R"("NewInstructions" text, "Note" text))",
    R"(CREATE OR REPLACE FUNCTION "CommandsHistoryUnchangeable"() RETURNS trigger )"
    R"(LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION )"
    R"('the change history of the test library cannot be changed or deleted'; END$$)",
    R"(CREATE OR REPLACE TRIGGER "CommandsHistoryNoChange" BEFORE UPDATE OR DELETE )"
    R"(ON "CommandsHistory" FOR EACH ROW EXECUTE FUNCTION "CommandsHistoryUnchangeable"())",
    R"(CREATE OR REPLACE TRIGGER "CommandsHistoryNoTruncate" BEFORE TRUNCATE )"
    R"(ON "CommandsHistory" FOR EACH STATEMENT EXECUTE FUNCTION "CommandsHistoryUnchangeable"())",
};

// One recorded change. For an add the new fields, for a delete the old ones, for a change the
// fields that changed, old and new.
struct Entry {
  qint64 change_id = 0;
  QString changed_at;  // UTC, ISO 8601 with milliseconds
  QString host;
  QString user_name;
  QString action;
  QString via;
  QString cmd_id;
  QStringList changed_fields;
  std::optional<CommandRecord> old_values;
  std::optional<CommandRecord> new_values;
  QString note;
};

// Whether the database holds the history table.
Result<bool> IsPresent(const SqliteDatabase& db);
Result<bool> IsPresent(PgConnection& connection);

// The fields of the history table that the station writes and reads.
inline constexpr std::array<const char*, 17> kFields = {"ChangeID",
                                                        "ChangedAt",
                                                        "Host",
                                                        "UserName",
                                                        "Action",
                                                        "Via",
                                                        "CmdID",
                                                        "ChangedFields",
                                                        "OldCmdID",
                                                        "OldCommandDetail0",
                                                        "OldCommandDetail1",
                                                        "OldInstructions",
                                                        "NewCmdID",
                                                        "NewCommandDetail0",
                                                        "NewCommandDetail1",
                                                        "NewInstructions",
                                                        "Note"};
// What keeps a history table made by some other program from being used, as the end of a
// sentence that starts with the database's name; empty when the database has no history table
// or one with every field above.
Result<QString> ShapeDifference(const SqliteDatabase& db);
Result<QString> ShapeDifference(PgConnection& connection);
// The same from the fields the table has.
QString ShapeDifference(const QStringList& fields);

// Creates the history table and its guards inside the caller's write transaction when they are
// missing.
Result<void> CreateIfMissing(const SqliteDatabase& db);
Result<void> CreateIfMissing(PgConnection& connection);

// At the station's start: gives a database made before the history existed its history table, in
// a transaction of its own. Fails when the database has no history and cannot be given one; the
// failure is a notice for the user saying that changes will not be recorded and why (the station
// may not write there, or may not create tables in the library), and the station goes on
// without the history.
Result<void> PrepareForStation(const SqliteDatabase& db);
Result<void> PrepareForStation(PgConnection& connection);
// That notice, for a database the station could not even reach to check.
Fault WithoutHistory(const Fault& failure);

// This computer and the user running the program, as recorded.
QString ThisHost();
QString ThisUser();

// Writes history rows on a connection that is already inside the write transaction of the
// changes it records. Without a history table it records nothing (history is off). Each engine
// stores the rows its own way; what a row holds is decided here.
class Writer {
 public:
  explicit Writer(QString via);
  virtual ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  virtual bool Enabled() const = 0;

  Result<void> Added(const CommandRecord& added);
  // Records the fields that differ; nothing when none does.
  Result<void> Changed(const CommandRecord& before, const CommandRecord& after);
  Result<void> Deleted(const CommandRecord& removed);
  Result<void> Imported(const QString& note);

 protected:
  // The sixteen values of a history row after its key, in the order of the table's fields; no
  // value where the row holds none.
  using RowValues = std::array<std::optional<QString>, 16>;
  virtual Result<void> Store(const RowValues& values) = 0;

 private:
  Result<void> Write(const Entry& entry);

  QString via_;
  QString changed_at_;
  QString host_;
  QString user_;
};

// The history of a SQLite file, written with one prepared statement.
class SqliteWriter : public Writer {
 public:
  static Result<std::unique_ptr<SqliteWriter>> Open(const SqliteDatabase& db, QString via);
  ~SqliteWriter() override;
  bool Enabled() const override { return insert_ != nullptr; }

 private:
  explicit SqliteWriter(QString via);
  Result<void> Store(const RowValues& values) override;

  std::unique_ptr<SqliteStatement> insert_;
};

// The history of a shared test library. A batched writer (an import of many tests) keeps its
// rows until Flush, which must come before the transaction's commit, and writes them with few
// statements.
class PgWriter : public Writer {
 public:
  static Result<std::unique_ptr<PgWriter>> Open(PgConnection& connection, QString via,
                                                bool batched = false);
  bool Enabled() const override { return enabled_; }
  Result<void> Flush();

 private:
  PgWriter(PgConnection& connection, QString via, bool enabled, bool batched);
  Result<void> Store(const RowValues& values) override;

  PgConnection& connection_;
  bool enabled_ = false;
  bool batched_ = false;
  std::vector<std::optional<QString>> pending_;
};

inline constexpr int kFieldCount = 4;
// The field of a test by its place in table Commands.
const QString& Field(const CommandRecord& record, int index);
QString& Field(CommandRecord& record, int index);

// The fields of table Commands that differ between two versions of a test.
QStringList DifferentFields(const CommandRecord& before, const CommandRecord& after);

// The recorded changes, newest first; with an ID only those of that test (under its old or its
// new ID). Fails when the database has no history table.
Result<QList<Entry>> Read(const SqliteDatabase& db,
                          const std::optional<QString>& cmd_id = std::nullopt);
Result<QList<Entry>> Read(PgConnection& connection,
                          const std::optional<QString>& cmd_id = std::nullopt);

}  // namespace change_history
