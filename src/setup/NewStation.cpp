#include "setup/NewStation.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <set>
#include <utility>

#include "core/records/Schema.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"
#include "core/settings/StationSettings.h"
#include "core/settings/StoredPassword.h"
#include "core/text/TextFile.h"

namespace {

constexpr const char* kLocationFile = "CommandsPos.ini";
constexpr const char* kGuideFile = "QuarvelHelp.txt";
constexpr const char* kProjectFile = "QuarvelTest.project";
constexpr const char* kBoardTableFile = "GpibBoards.ini";
// The starter guide and project description travel inside the program, so an installed setup
// needs no source tree.
constexpr const char* kTemplatePrefix = ":/station-templates/";

// Runs the schema on a fresh SQLite file; a failure is the engine's complaint.
Result<void> CreateSchema(const QString& path) {
  sqlite3* db = nullptr;
  QString error;
  // A full path: SQLite would read a relative name starting with "file:" as a URI.
  const QByteArray full_path = QFileInfo(path).absoluteFilePath().toUtf8();
  if (sqlite3_open_v2(full_path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    error = db != nullptr ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
  } else {
    char* message = nullptr;
    const QByteArray sql = QByteArray("BEGIN;\n") + kCommandsSchemaSql +
                           change_history::kSchemaSql + load_records::kSchemaSql + "COMMIT;\n";
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
      error = QString::fromUtf8(message != nullptr ? message : "unknown error");
      sqlite3_free(message);
    }
  }
  sqlite3_close(db);
  if (error.isEmpty()) return {};
  return Fault{error};
}

// QTemporaryFile makes owner-only files; the database gets what the user's umask gives every other
// file of the station, so that a station shared by a group stays shared.
QFileDevice::Permissions NewFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = 0666 & ~mask;
  QFileDevice::Permissions permissions;
  if (mode & S_IRUSR) permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
  if (mode & S_IWUSR) permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
  if (mode & S_IRGRP) permissions |= QFileDevice::ReadGroup;
  if (mode & S_IWGRP) permissions |= QFileDevice::WriteGroup;
  if (mode & S_IROTH) permissions |= QFileDevice::ReadOther;
  if (mode & S_IWOTH) permissions |= QFileDevice::WriteOther;
  return permissions;
}

}  // namespace

NewStation::NewStation(QString dir) : dir_(std::move(dir)) {}

NewStation::NewStation(QString dir, QString library)
    : dir_(std::move(dir)), library_(std::move(library)) {}

QStringList NewStation::StationFiles() const {
  QStringList files = FileNames();
  if (!library_.isEmpty()) files.removeAll(QString::fromLatin1(kDatabaseName));
  return files;
}

QStringList NewStation::FileNames() {
  return {QString::fromLatin1(kDatabaseName),
          QString::fromLatin1(kLocationFile),
          QString::fromLatin1(settings_file::kFileName),
          QString::fromLatin1(kBoardTableFile),
          QString::fromLatin1(kGuideFile),
          QString::fromLatin1(kProjectFile)};
}

QString NewStation::AbsoluteDir() const { return QFileInfo(dir_).absoluteFilePath(); }

QString NewStation::Path(const QString& name) const { return QDir(dir_).filePath(name); }

QStringList NewStation::ExistingFiles() const {
  QStringList existing;
  for (const QString& name : StationFiles()) {
    // A dangling symbolic link counts too: writing through it would put a file somewhere else.
    const QFileInfo info(Path(name));
    if (info.exists() || info.isSymLink()) existing << name;
  }
  return existing;
}

Result<void> NewStation::PrepareDirectory() {
  const QFileInfo info(dir_);
  if (info.exists() && !info.isDir()) {
    return Fault{QStringLiteral("%1 is not a directory.").arg(AbsoluteDir())};
  }
  if (info.exists()) return {};
  if (!QDir().mkpath(dir_)) {
    return Fault{QStringLiteral("The directory %1 could not be made.").arg(AbsoluteDir())};
  }
  made_dir_ = true;
  return {};
}

Result<void> NewStation::Make() {
  if (Result<void> prepared = PrepareDirectory(); !prepared) return prepared;
  const QStringList existing = ExistingFiles();
  if (!existing.isEmpty()) {
    return Fault{
        QStringLiteral("%1 already holds %2; nothing was changed there. Choose a new or empty "
                       "directory.")
            .arg(AbsoluteDir(), existing.join(QStringLiteral(", ")))};
  }
  QStringList made;
  for (const QString& name : StationFiles()) {
    Result<void> file = MakeFile(name);
    if (!file) {
      RemoveMade(made);
      return file;
    }
    made << name;
  }
  return {};
}

Result<void> NewStation::MakeFile(const QString& name) const {
  if (name == QLatin1String(kDatabaseName)) return MakeDatabase();
  if (name == QLatin1String(kLocationFile)) return WriteLocation();
  if (name == QLatin1String(settings_file::kFileName)) return WriteSettings();
  if (name == QLatin1String(kBoardTableFile)) return WriteBoardTable();
  return WriteTemplate(name);
}

Result<void> NewStation::MakeDatabase() const {
  // Built under a temporary name and renamed at the end, so that no half-made database is ever
  // found under the station's name.
  QTemporaryFile file(Path(QStringLiteral("Commands.db.XXXXXX")));
  if (!file.open()) {
    return Fault{QStringLiteral("The test database %1 could not be made: %2.")
                     .arg(FullPath(Path(QString::fromLatin1(kDatabaseName))), file.errorString())};
  }
  file.close();
  file.setPermissions(NewFilePermissions());
  if (const Result<void> schema = CreateSchema(file.fileName()); !schema) {
    return Fault{QStringLiteral("The test database %1 could not be made: %2.")
                     .arg(FullPath(Path(QString::fromLatin1(kDatabaseName))), schema.Error())};
  }
  // rename() never replaces a file that appeared meanwhile.
  if (!file.rename(Path(QString::fromLatin1(kDatabaseName)))) {
    return Fault{QStringLiteral("The test database %1 could not be made: %2.")
                     .arg(FullPath(Path(QString::fromLatin1(kDatabaseName))), file.errorString())};
  }
  file.setAutoRemove(false);
  return {};
}

Result<void> NewStation::WriteLocation() const {
  const auto bytes =
      JoinLinesCrLf({library_.isEmpty() ? QString::fromLatin1(kDatabaseName) : library_});
  if (!bytes) {
    return Fault{
        QStringLiteral("The library address cannot be written to %1: it holds characters the "
                       "code page of the station's files cannot hold.")
            .arg(FullPath(Path(QString::fromLatin1(kLocationFile))))};
  }
  return WriteWholeFile(Path(QString::fromLatin1(kLocationFile)), *bytes);
}

Result<void> NewStation::WriteSettings() const {
  const QString path = Path(QString::fromLatin1(settings_file::kFileName));
  Result<StoredPassword> password =
      StoredPassword::FromClear(QString::fromLatin1(kInitialPassword));
  if (!password) {
    return Fault{QStringLiteral("The station settings file %1 was not written: its initial "
                                "Programmer password could not be hashed: %2.")
                     .arg(FullPath(path), password.Error())};
  }
  StationSettings settings;
  for (std::size_t slot = 0; slot < settings.board_index.size(); ++slot) {
    settings.board_index[slot] = QString::fromLatin1(kSlotBoards[slot]);
    settings.primary_address[slot] = QString::fromLatin1(kSlotAddresses[slot]);
  }
  settings.password = std::move(password).Value();
  // The boards are simulated (GpibBoards.ini), so a first Load Test goes over a bus at once.
  settings.card_installed = true;
  return settings_file::Save(path, settings);
}

QByteArray NewStation::BoardTable(const std::array<QString, 3>& boards,
                                  const std::array<QString, 3>& addresses) {
  QByteArray table =
      "# What each GPIB board index stands for; a board not listed is linux-gpib's board with "
      "that\r\n"
      "# number. \"simulated\" is a bus that needs no hardware: with instruments=A,B only those\r\n"
      "# primary addresses have an instrument, without it every address has one. A Send to an\r\n"
      "# address without an instrument fails with ENOL (No Listener); quarvel-test-bus scan 0\r\n"
      "# lists the instruments of board 0.\r\n"
      "# To use a real board through linux-gpib, write for example 0=linux-gpib (or delete its "
      "line).\r\n";
  for (int board = 0; board < 3; ++board) {
    std::set<int> used;
    bool every_address = false;
    for (std::size_t slot = 0; slot < boards.size(); ++slot) {
      if (boards[slot].trimmed() != QString::number(board)) continue;
      bool number = false;
      const int address = addresses[slot].trimmed().toInt(&number);
      // Address 0 is the board's own: a scan never lists it, so an instrument "there" would
      // be one that a Load Test reaches and a scan denies. Such a board, like one that no slot
      // uses, keeps an instrument at every address.
      every_address = every_address || !number || address < 1 || address > 30;
      used.insert(address);
    }
    table += QByteArray::number(board) + "=simulated";
    if (!every_address && !used.empty()) {
      QByteArrayList listed;
      for (const int address : used) listed << QByteArray::number(address);
      table += " instruments=" + listed.join(',');
    }
    table += "\r\n";
  }
  return table;
}

Result<void> NewStation::WriteBoardTable() const {
  std::array<QString, 3> boards;
  std::array<QString, 3> addresses;
  for (std::size_t slot = 0; slot < boards.size(); ++slot) {
    boards[slot] = QString::fromLatin1(kSlotBoards[slot]);
    addresses[slot] = QString::fromLatin1(kSlotAddresses[slot]);
  }
  return WriteWholeFile(Path(QString::fromLatin1(kBoardTableFile)), BoardTable(boards, addresses));
}

Result<void> NewStation::WriteTemplate(const QString& name) const {
  QFile source(QString::fromLatin1(kTemplatePrefix) + name);
  if (!source.open(QIODevice::ReadOnly)) {
    return Fault{QStringLiteral("The starter %1 is missing from this program: %2.")
                     .arg(name, source.errorString())};
  }
  return WriteWholeFile(Path(name), source.readAll());
}

void NewStation::RemoveMade(const QStringList& made) const {
  for (const QString& name : made) QFile::remove(Path(name));
  if (made_dir_) QDir().rmdir(dir_);
}
