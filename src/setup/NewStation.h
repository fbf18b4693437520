#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "core/common/Result.h"

// Makes a new station directory holding every file the station reads at its first start: the
// settings (slots 0, "Card Installed" ticked, the initial Programmer password), the location file,
// an empty test database, a board table whose three boards are simulated with instruments where
// the slots address them, a starter guide and the project description.
//
// All or nothing: a directory that already holds one of these files is refused and left exactly as
// it was, and a failure part-way removes whatever this setup had made, so it can simply be re-run.
class NewStation {
 public:
  static constexpr const char* kDatabaseName = "Commands.db";
  static constexpr const char* kInitialPassword = "mandolin";

  // The slots of a new station: board index and primary address of each, as the settings hold
  // them.
  static constexpr std::array<const char*, 3> kSlotBoards{"0", "0", "0"};
  static constexpr std::array<const char*, 3> kSlotAddresses{"0", "0", "0"};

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

  // The board table of a station with these slots: boards 0 to 2 simulated, each with
  // instruments at the addresses its slots use, so that a scan lists what a Load Test reaches.
  // A board that a slot addresses at 0, the board's own address, or that no slot uses, has an
  // instrument at every address instead, as a simulated board without a list has.
  static QByteArray BoardTable(const std::array<QString, 3>& boards,
                               const std::array<QString, 3>& addresses);

 private:
  QString Path(const QString& name) const;
  Result<void> PrepareDirectory();
  Result<void> MakeFile(const QString& name) const;
  Result<void> MakeDatabase() const;
  Result<void> WriteSettings() const;
  Result<void> WriteLocation() const;
  Result<void> WriteBoardTable() const;
  Result<void> WriteTemplate(const QString& name) const;
  void RemoveMade(const QStringList& made) const;

  QString dir_;
  QString library_;
  bool made_dir_ = false;
};
