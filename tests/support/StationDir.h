#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "core/common/StationFolder.h"
#include "core/records/database/CommandRecord.h"

class ScratchLibrary;

// A temporary station directory with the files a station needs written by the test. The test
// hands its folder to what it tests (Folder(), or Root() for a command line); the test process's
// working directory is left alone, so that a test shows the station working on the folder it was
// given and two stations can live side by side.
class StationDir {
 public:
  StationDir();
  ~StationDir();

  // The folder's absolute path, and a file in it.
  QString Root() const { return dir_.path(); }
  QString Path(const QString& name) const { return dir_.filePath(name); }
  StationFolder Folder() const { return StationFolder(dir_.path()); }

  void Write(const QString& name, const QByteArray& bytes) const;
  QByteArray Read(const QString& name) const;
  bool Exists(const QString& name) const;

  // CommandsParams.ini from eight lines, each ended by CR LF; beside a hash on line 7, the mark
  // the station writes with it (whether it is the start password), as the station's own file
  // has it. Use Write for a file as an older station left it.
  void WriteSettings(const QStringList& lines) const;
  // A typical station: slots 0/1/2 with addresses 5/6/7, the given password line, no card.
  void WriteDefaultSettings(const QString& password_line = QStringLiteral("mandolin")) const;
  // A test database with table Commands and index CmdID holding records in this rowid order, and
  // CommandsPos.ini naming it. On the PostgreSQL backend (test_backend::Use) the database is a
  // library of its own on the test server, and the name is not used.
  void WriteDatabase(const QList<CommandRecord>& records,
                     const QString& name = QStringLiteral("Commands.db")) const;
  // A full station: database, location file and settings.
  void WriteStation(const QList<CommandRecord>& records,
                    const QString& password_line = QStringLiteral("mandolin")) const;

  // Runs SQL on a second connection to the database, as another program would. SQL written for
  // SQLite reads as its equivalent in a library.
  void ExecuteSql(const QString& sql, const QString& name = QStringLiteral("Commands.db")) const;
  // The records of the database in rowid order, read on a connection of its own.
  QList<CommandRecord> Records(const QString& name = QStringLiteral("Commands.db")) const;
  // The library WriteDatabase made on the PostgreSQL backend, null on SQLite.
  ScratchLibrary* Library() const { return library_.get(); }

 private:
  QTemporaryDir dir_;
  mutable std::unique_ptr<ScratchLibrary> library_;
};
