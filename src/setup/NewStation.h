#pragma once

#include <QString>
#include <QStringList>

#include "core/common/Result.h"

// Makes a new station directory holding every file the station reads at its first start: the
// settings (slots 0, "Card Installed" ticked, the initial Programmer password), the location file,
// an empty test database, a board table whose three boards are simulated (one address absent,
// for practice), a starter guide and the project description.
//
// All or nothing: a directory that already holds one of these files is refused and left exactly as
// it was, and a failure part-way removes whatever this setup had made, so it can simply be re-run.
class NewStation {
 public:
  static constexpr const char* kDatabaseName = "Commands.db";
  static constexpr const char* kInitialPassword = "mandolin";

  explicit NewStation(QString dir);
  // A station whose tests are in a shared library: its location file names the library, and it
  // gets no database file of its own.
  NewStation(QString dir, QString library);

  // The files a new station gets, in the order they are made.
  static QStringList FileNames();
  // The files this station gets: FileNames, without the database for a library station.
  QStringList StationFiles() const;
  // The station's files that the directory holds already (any kind of entry with that name).
  QStringList ExistingFiles() const;

  // Makes the directory if it is missing, then every file. Returns the error, naming the directory
  // or file and what is wrong, or empty when the station is ready.
  Result<void> Make();

  QString AbsoluteDir() const;

 private:
  QString Path(const QString& name) const;
  Result<void> PrepareDirectory();
  Result<void> MakeFile(const QString& name) const;
  Result<void> MakeDatabase() const;
  Result<void> WriteSettings() const;
  Result<void> WriteLocation() const;
  Result<void> WriteTemplate(const QString& name) const;
  void RemoveMade(const QStringList& made) const;

  QString dir_;
  QString library_;
  bool made_dir_ = false;
};
