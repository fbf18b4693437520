#include "support/StationDir.h"

#include <sqlite3.h>

#include <QFile>
#include <QTest>

#include "core/records/Schema.h"
#include "core/records/history/ChangeHistory.h"
#include "core/settings/PasswordHash.h"
#include "core/settings/StoredPassword.h"
#include "support/Backends.h"

namespace {

// Opens the file with a connection of the test's own; fails the test on any error.
class TestConnection {
 public:
  explicit TestConnection(const QString& path) {
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK) qFatal("cannot open test db");
    // As another program would, the test waits for a write of the station's (a load's record,
    // made on its own thread) to end rather than reading nothing.
    sqlite3_busy_timeout(db_, 10000);
  }
  ~TestConnection() { sqlite3_close(db_); }
  void Exec(const QString& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
      qFatal("test SQL failed: %s", error);
    }
  }
  sqlite3* db_ = nullptr;
};

}  // namespace

StationDir::StationDir() = default;

// Out of line: the library of the PostgreSQL backend is a type the header only names.
StationDir::~StationDir() = default;

void StationDir::Write(const QString& name, const QByteArray& bytes) const {
  QFile file(Path(name));
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
    qFatal("cannot write test file");
  }
}

QByteArray StationDir::Read(const QString& name) const {
  QFile file(Path(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

bool StationDir::Exists(const QString& name) const { return QFile::exists(Path(name)); }

void StationDir::WriteSettings(const QStringList& lines) const {
  QStringList written = lines;
  // Beside a hash, the station writes the mark of whether it is the start password.
  if (written.size() == 8 && password_hash::IsHash(written[6])) {
    const Result<StoredPasswordLine> read = StoredPassword::FromSettingsLine(written[6]);
    if (read) {
      read->password.IsStartPassword();  // checked once, as the station does before it writes
      written << read->password.MarkLine();
    }
  }
  QByteArray bytes;
  for (const QString& line : written) bytes += line.toLatin1() + "\r\n";
  Write(QStringLiteral("CommandsParams.ini"), bytes);
}

void StationDir::WriteDefaultSettings(const QString& password_line) const {
  WriteSettings({"0", "1", "2", "5", "6", "7", password_line, "0"});
}

void StationDir::WriteDatabase(const QList<CommandRecord>& records, const QString& name) const {
  if (test_backend::Current() == Backend::Postgres) {
    library_.reset();
    library_ = std::make_unique<ScratchLibrary>();
    library_->Fill(records);
    Write(QStringLiteral("CommandsPos.ini"), library_->Uri().toUtf8() + "\r\n");
    return;
  }
  QFile::remove(Path(name));
  TestConnection db(Path(name));
  // A fixture needs no guard against a power cut: without waits for the disk, a station directory
  // is made in a millisecond rather than a tenth of a second.
  db.Exec(QStringLiteral("PRAGMA synchronous=OFF"));
  db.Exec(QString::fromLatin1(kCommandsSchemaSql));
  db.Exec(QString::fromLatin1(change_history::kSchemaSql));
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db.db_,
                     "INSERT INTO Commands (CmdID, CommandDetail0, CommandDetail1, Instructions) "
                     "VALUES (?1, ?2, ?3, ?4)",
                     -1, &insert, nullptr);
  db.Exec(QStringLiteral("BEGIN"));
  for (const CommandRecord& record : records) {
    const QByteArray fields[] = {record.CmdID.toUtf8(), record.CommandDetail0.toUtf8(),
                                 record.CommandDetail1.toUtf8(), record.Instructions.toUtf8()};
    for (int i = 0; i < 4; ++i) {
      sqlite3_bind_text(insert, i + 1, fields[i].constData(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  db.Exec(QStringLiteral("COMMIT"));
  sqlite3_finalize(insert);
  Write(QStringLiteral("CommandsPos.ini"), name.toUtf8() + "\r\n");
}

void StationDir::WriteStation(const QList<CommandRecord>& records,
                              const QString& password_line) const {
  WriteDatabase(records);
  WriteDefaultSettings(password_line);
}

void StationDir::ExecuteSql(const QString& sql, const QString& name) const {
  if (library_ != nullptr) {
    library_->Exec(ScratchLibrary::FromSqlite(sql));
    return;
  }
  TestConnection db(Path(name));
  db.Exec(sql);
}

QList<CommandRecord> StationDir::Records(const QString& name) const {
  if (library_ != nullptr) return library_->Records();
  TestConnection db(Path(name));
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db.db_,
                     "SELECT CmdID, CommandDetail0, CommandDetail1, Instructions FROM Commands "
                     "ORDER BY rowid",
                     -1, &query, nullptr);
  QList<CommandRecord> records;
  const auto text = [query](int column) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(query, column));
    return value != nullptr ? QString::fromUtf8(value) : QString();
  };
  while (sqlite3_step(query) == SQLITE_ROW) {
    records.append({text(0), text(1), text(2), text(3)});
  }
  sqlite3_finalize(query);
  return records;
}
