#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "core/records/TestRecord.h"

class SqliteDatabase;
class SqliteStatement;

// The change history of a test database: table CommandsHistory, one row for every test added,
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
  std::optional<TestRecord> old_values;
  std::optional<TestRecord> new_values;
  QString note;
};

// Whether the database holds the history table.
bool IsPresent(const SqliteDatabase& db);

// Creates the history table inside the caller's write transaction when it is missing.
void CreateIfMissing(const SqliteDatabase& db);

// At the station's start: gives a database made before the history existed its history table.
// Returns empty when the database has its history, or a notice for the user saying that changes
// will not be recorded and why (the station may not write to the database).
QString PrepareForStation(const QString& database_path);

// This computer and the user running the program, as recorded.
QString ThisHost();
QString ThisUser();

// Writes history rows on a connection that is already inside the write transaction of the
// changes it records. Without a history table it records nothing (history is off).
class Writer {
 public:
  Writer(const SqliteDatabase& db, QString via);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  bool Enabled() const { return insert_ != nullptr; }

  void Added(const TestRecord& added);
  // Records the fields that differ; nothing when none does.
  void Changed(const TestRecord& before, const TestRecord& after);
  void Deleted(const TestRecord& removed);
  void Imported(const QString& note);

  // For a view that writes one row by its rowid: after inserting it, before updating it with
  // these texts by field name, before deleting it. The row is read here, inside the transaction.
  void AddedRow(std::int64_t rowid);
  void ChangingRow(std::int64_t rowid, const std::map<QString, QString>& texts);
  void DeletingRow(std::int64_t rowid);

 private:
  void Write(const Entry& entry);
  std::optional<TestRecord> ReadRow(std::int64_t rowid) const;

  const SqliteDatabase& db_;
  QString via_;
  QString changed_at_;
  QString host_;
  QString user_;
  std::unique_ptr<SqliteStatement> insert_;
};

// The fields of table Commands that differ between two versions of a test.
QStringList DifferentFields(const TestRecord& before, const TestRecord& after);

// The recorded changes, newest first; with an ID only those of that test (under its old or its
// new ID). Throws StoreError when the database has no history table.
QList<Entry> Read(const SqliteDatabase& db, const std::optional<QString>& cmd_id = std::nullopt);

}  // namespace change_history
