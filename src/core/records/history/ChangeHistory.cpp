#include "core/records/history/ChangeHistory.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>
#include <utility>

#include "core/records/SqliteDatabase.h"
#include "core/records/SqliteTransaction.h"
#include "core/records/StoreError.h"

namespace change_history {
namespace {

constexpr int kFieldCount = 4;

const QString& Field(const TestRecord& record, int index) {
  switch (index) {
    case 0:
      return record.CmdID;
    case 1:
      return record.CommandDetail0;
    case 2:
      return record.CommandDetail1;
    default:
      return record.Instructions;
  }
}

QString& Field(TestRecord& record, int index) {
  return const_cast<QString&>(Field(std::as_const(record), index));
}

constexpr const char* kInsertSql =
    "INSERT INTO CommandsHistory (ChangedAt, Host, UserName, Action, Via, CmdID, ChangedFields, "
    "OldCmdID, OldCommandDetail0, OldCommandDetail1, OldInstructions, NewCmdID, "
    "NewCommandDetail0, NewCommandDetail1, NewInstructions, Note) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";

constexpr const char* kSelectSql =
    "SELECT ChangeID, ChangedAt, Host, UserName, Action, Via, CmdID, ChangedFields, "
    "OldCmdID, OldCommandDetail0, OldCommandDetail1, OldInstructions, NewCmdID, "
    "NewCommandDetail0, NewCommandDetail1, NewInstructions, Note FROM CommandsHistory ";

std::optional<TestRecord> ReadValues(const SqliteStatement& row, int first) {
  bool any = false;
  TestRecord values;
  for (int i = 0; i < kFieldCount; ++i) {
    any = any || !row.IsNull(first + i);
    Field(values, i) = row.Text(first + i);
  }
  return any ? std::optional<TestRecord>(values) : std::nullopt;
}

}  // namespace

bool IsPresent(const SqliteDatabase& db) {
  SqliteStatement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
  query.Bind(1, QString::fromLatin1(kTable));
  return query.Step();
}

void CreateIfMissing(const SqliteDatabase& db) {
  if (IsPresent(db)) return;
  char* message = nullptr;
  if (sqlite3_exec(db.Handle(), kSchemaSql, nullptr, nullptr, &message) != SQLITE_OK) {
    sqlite3_free(message);
    db.Fail(QStringLiteral("could not be given its change history"));
  }
}

QString PrepareForStation(const QString& database_path) {
  try {
    SqliteDatabase db(database_path);
    if (IsPresent(db)) return {};
    SqliteTransaction transaction(db);
    CreateIfMissing(db);
    transaction.Commit();
    return {};
  } catch (const StoreError& error) {
    return error.Message() +
           QStringLiteral(
               "\n\nThe test database has no change history, and the station may not "
               "add one there: changes made at this station are not recorded.");
  }
}

QString ThisHost() { return QSysInfo::machineHostName(); }

QString ThisUser() {
  if (const passwd* entry = ::getpwuid(::geteuid());
      entry != nullptr && entry->pw_name != nullptr) {
    return QString::fromLocal8Bit(entry->pw_name);
  }
  const QString from_environment = qEnvironmentVariable("USER");
  return from_environment.isEmpty() ? QString::number(::geteuid()) : from_environment;
}

QStringList DifferentFields(const TestRecord& before, const TestRecord& after) {
  QStringList fields;
  for (int i = 0; i < kFieldCount; ++i) {
    if (Field(before, i) != Field(after, i)) fields << QLatin1String(kTestRecordFields[i]);
  }
  return fields;
}

Writer::Writer(const SqliteDatabase& db, QString via)
    : db_(db),
      via_(std::move(via)),
      changed_at_(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)),
      host_(ThisHost()),
      user_(ThisUser()) {
  if (IsPresent(db)) insert_ = std::make_unique<SqliteStatement>(db, kInsertSql);
}

Writer::~Writer() = default;

void Writer::Added(const TestRecord& added) {
  Entry entry;
  entry.action = QLatin1String(kAdd);
  entry.cmd_id = added.CmdID;
  entry.new_values = added;
  Write(entry);
}

void Writer::Changed(const TestRecord& before, const TestRecord& after) {
  Entry entry;
  entry.changed_fields = DifferentFields(before, after);
  if (entry.changed_fields.isEmpty()) return;
  entry.action = QLatin1String(kChange);
  entry.cmd_id = after.CmdID;
  entry.old_values = before;
  entry.new_values = after;
  Write(entry);
}

void Writer::Deleted(const TestRecord& removed) {
  Entry entry;
  entry.action = QLatin1String(kDelete);
  entry.cmd_id = removed.CmdID;
  entry.old_values = removed;
  Write(entry);
}

void Writer::Imported(const QString& note) {
  Entry entry;
  entry.action = QLatin1String(kImport);
  entry.note = note;
  Write(entry);
}

std::optional<TestRecord> Writer::ReadRow(std::int64_t rowid) const {
  SqliteStatement query(db_,
                        "SELECT CmdID, CommandDetail0, CommandDetail1, Instructions FROM Commands "
                        "WHERE rowid = ?1");
  query.Bind(1, rowid);
  if (!query.Step()) return std::nullopt;
  TestRecord record;
  for (int i = 0; i < kFieldCount; ++i) Field(record, i) = query.Text(i);
  return record;
}

void Writer::AddedRow(std::int64_t rowid) {
  if (!Enabled()) return;
  if (const auto added = ReadRow(rowid)) Added(*added);
}

void Writer::ChangingRow(std::int64_t rowid, const std::map<QString, QString>& texts) {
  if (!Enabled()) return;
  const auto before = ReadRow(rowid);
  if (!before) return;
  TestRecord after = *before;
  for (int i = 0; i < kFieldCount; ++i) {
    const auto text = texts.find(QLatin1String(kTestRecordFields[i]));
    if (text != texts.end()) Field(after, i) = text->second;
  }
  Changed(*before, after);
}

void Writer::DeletingRow(std::int64_t rowid) {
  if (!Enabled()) return;
  if (const auto removed = ReadRow(rowid)) Deleted(*removed);
}

void Writer::Write(const Entry& entry) {
  if (!Enabled()) return;
  SqliteStatement& insert = *insert_;
  insert.Reset();
  insert.Bind(1, changed_at_)
      .Bind(2, host_)
      .Bind(3, user_)
      .Bind(4, entry.action)
      .Bind(5, via_)
      .Bind(6, entry.cmd_id, true)
      .Bind(7, entry.changed_fields.join(QLatin1Char(',')), true);
  for (int i = 0; i < kFieldCount; ++i) {
    // Only the changed fields of a change are kept; an add has no old values, a delete no new.
    const bool kept = entry.changed_fields.isEmpty() ||
                      entry.changed_fields.contains(QLatin1String(kTestRecordFields[i]));
    const auto bind = [&](int index, const std::optional<TestRecord>& values) {
      if (values && kept) {
        insert.Bind(index, Field(*values, i));
      } else {
        insert.Bind(index, QString(), true);
      }
    };
    bind(8 + i, entry.old_values);
    bind(12 + i, entry.new_values);
  }
  insert.Bind(16, entry.note, true);
  insert.Run();
}

QList<Entry> Read(const SqliteDatabase& db, const std::optional<QString>& cmd_id) {
  if (!IsPresent(db)) {
    throw StoreError(QStringLiteral("The test database %1 has no change history.").arg(db.Path()));
  }
  QByteArray sql = kSelectSql;
  if (cmd_id) sql += "WHERE CmdID = ?1 OR OldCmdID = ?1 ";
  sql += "ORDER BY ChangeID DESC";
  SqliteStatement query(db, sql.constData());
  if (cmd_id) query.Bind(1, *cmd_id);
  QList<Entry> entries;
  while (query.Step()) {
    Entry entry;
    entry.change_id = query.Int64(0);
    entry.changed_at = query.Text(1);
    entry.host = query.Text(2);
    entry.user_name = query.Text(3);
    entry.action = query.Text(4);
    entry.via = query.Text(5);
    entry.cmd_id = query.Text(6);
    const QString fields = query.Text(7);
    if (!fields.isEmpty()) entry.changed_fields = fields.split(QLatin1Char(','));
    entry.old_values = ReadValues(query, 8);
    entry.new_values = ReadValues(query, 12);
    entry.note = query.Text(16);
    entries.append(std::move(entry));
  }
  return entries;
}

}  // namespace change_history
