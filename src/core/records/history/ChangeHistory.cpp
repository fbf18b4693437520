#include "core/records/history/ChangeHistory.h"

#include <pwd.h>
#include <unistd.h>

#include <QDateTime>
#include <QSysInfo>
#include <utility>

#include "core/records/database/PgConnection.h"
#include "core/records/database/SqliteDatabase.h"

namespace change_history {
namespace {

Result<void> Prepare(const SqliteDatabase& db) {
  ASSIGN_OR_RETURN(const bool present, IsPresent(db));
  if (present) return {};
  ASSIGN_OR_RETURN(SqliteWriteTransaction transaction, SqliteWriteTransaction::Begin(db));
  RETURN_IF_FAILED(CreateIfMissing(db));
  return transaction.Commit();
}

Result<void> Prepare(PgConnection& connection) {
  ASSIGN_OR_RETURN(const bool present, IsPresent(connection));
  if (present) return {};
  ASSIGN_OR_RETURN(PgTransaction transaction, PgTransaction::Begin(connection));
  RETURN_IF_FAILED(CreateIfMissing(connection));
  return transaction.Commit();
}

}  // namespace

QString ShapeDifference(const QStringList& fields) {
  if (fields.isEmpty()) return {};
  QStringList missing;
  for (const char* field : kFields) {
    if (!fields.contains(QLatin1String(field))) missing << QLatin1String(field);
  }
  if (missing.isEmpty()) return {};
  return QStringLiteral(
             "has a change history table %1 of another shape: it has no field %2. The station "
             "would fail to record every change; rename that table or make it as "
             "quarvel-test-setup makes it.")
      .arg(QLatin1String(kTable), missing.join(QStringLiteral(", ")));
}

const QString& Field(const CommandRecord& record, int index) {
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

QString& Field(CommandRecord& record, int index) {
  return const_cast<QString&>(Field(std::as_const(record), index));
}

Fault WithoutHistory(const Fault& failure) {
  return Fault(failure.message +
               QStringLiteral("\n\nThe test database has no change history, and the station may "
                              "not add one there: changes made at this station are not recorded."));
}

Result<void> PrepareForStation(const SqliteDatabase& db) {
  const Result<void> prepared = Prepare(db);
  if (prepared) return {};
  return WithoutHistory(prepared.Failure());
}

Result<void> PrepareForStation(PgConnection& connection) {
  const Result<void> prepared = Prepare(connection);
  if (prepared) return {};
  return WithoutHistory(prepared.Failure());
}

QString ThisHost() { return QSysInfo::machineHostName(); }

namespace {

QString LookUpUser() {
  if (const passwd* entry = ::getpwuid(::geteuid());
      entry != nullptr && entry->pw_name != nullptr) {
    return QString::fromLocal8Bit(entry->pw_name);
  }
  const QString from_environment = qEnvironmentVariable("USER");
  return from_environment.isEmpty() ? QString::number(::geteuid()) : from_environment;
}

}  // namespace

// Looked up once per run: the program runs as one user throughout, and the look-up reads the
// system's user list, which a load that records its user would otherwise read each time.
QString ThisUser() {
  static const QString user = LookUpUser();
  return user;
}

QStringList DifferentFields(const CommandRecord& before, const CommandRecord& after) {
  QStringList fields;
  for (int i = 0; i < kFieldCount; ++i) {
    if (Field(before, i) != Field(after, i)) fields << QLatin1String(kCommandRecordFields[i]);
  }
  return fields;
}

Writer::Writer(QString via)
    : via_(std::move(via)),
      changed_at_(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)),
      host_(ThisHost()),
      user_(ThisUser()) {}

Writer::~Writer() = default;

Result<void> Writer::Added(const CommandRecord& added) {
  Entry entry;
  entry.action = QLatin1String(kAdd);
  entry.cmd_id = added.CmdID;
  entry.new_values = added;
  return Write(entry);
}

Result<void> Writer::Changed(const CommandRecord& before, const CommandRecord& after) {
  Entry entry;
  entry.changed_fields = DifferentFields(before, after);
  if (entry.changed_fields.isEmpty()) return {};
  entry.action = QLatin1String(kChange);
  entry.cmd_id = after.CmdID;
  entry.old_values = before;
  entry.new_values = after;
  return Write(entry);
}

Result<void> Writer::Deleted(const CommandRecord& removed) {
  Entry entry;
  entry.action = QLatin1String(kDelete);
  entry.cmd_id = removed.CmdID;
  entry.old_values = removed;
  return Write(entry);
}

Result<void> Writer::Imported(const QString& note) {
  Entry entry;
  entry.action = QLatin1String(kImport);
  entry.note = note;
  return Write(entry);
}

Result<void> Writer::Write(const Entry& entry) {
  if (!Enabled()) return {};
  const auto text_or_none = [](const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
  };
  RowValues values;
  values[0] = changed_at_;
  values[1] = host_;
  values[2] = user_;
  values[3] = entry.action;
  values[4] = via_;
  values[5] = text_or_none(entry.cmd_id);
  values[6] = text_or_none(entry.changed_fields.join(QLatin1Char(',')));
  for (int i = 0; i < kFieldCount; ++i) {
    // Only the changed fields of a change are kept; an add has no old values, a delete no new.
    const bool kept = entry.changed_fields.isEmpty() ||
                      entry.changed_fields.contains(QLatin1String(kCommandRecordFields[i]));
    if (entry.old_values && kept) values[7 + i] = Field(*entry.old_values, i);
    if (entry.new_values && kept) values[11 + i] = Field(*entry.new_values, i);
  }
  values[15] = text_or_none(entry.note);
  return Store(values);
}

}  // namespace change_history
