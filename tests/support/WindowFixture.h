#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "core/records/database/CommandRecord.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

// The set-up that the full-window tests share, one station per test function: Init() (from the
// test's init()) makes a fresh station folder; the test writes what it needs into dir() and
// starts the station on that folder; Cleanup() (from cleanup()) ends
// the station before its folder goes, also when the test failed half-way.
class WindowFixture {
 public:
  void Init() { dir_ = std::make_unique<StationDir>(); }
  void Cleanup() {
    station_.reset();
    dir_.reset();
  }

  StationDir& dir() { return *dir_; }

  // Starts the whole station, with the recording board, on the files in dir(); false when its
  // start-up did not run.
  bool Start() {
    station_ = std::make_unique<RunningStation>(dir_->Folder());
    return station_->Start();
  }
  // Writes a station with these tests and this password line first.
  bool Start(const QList<CommandRecord>& tests,
             const QString& password_line = QStringLiteral("mandolin")) {
    dir_->WriteStation(tests, password_line);
    return Start();
  }

  RunningStation& station() { return *station_; }
  QuarvilTest& window() { return station_->window(); }

 private:
  std::unique_ptr<StationDir> dir_;
  std::unique_ptr<RunningStation> station_;
};
