#pragma once

#include <QList>

#include "app/Station.h"
#include "core/bus/BoardKind.h"
#include "core/common/StationFolder.h"
#include "support/RecordingGpibBoard.h"
#include "support/ScriptedDialogs.h"
#include "ui/station/QuarvilTest.h"

class LoadTest;

// The whole station on the station folder the test gives, shown offscreen and started: with the
// recording board, with a driver the test gives (the real linux-gpib driver), or with the board
// kinds the test gives.
class RunningStation {
 public:
  explicit RunningStation(const StationFolder& folder);
  RunningStation(const StationFolder& folder, GpibDriver& driver);
  RunningStation(const StationFolder& folder, BoardKinds kinds);
  ~RunningStation();

  // Shows the window and waits until its first activation has run the start-up and the bus
  // worker has taken the bus; false when the start-up was refused. With until_hearing, also until
  // the station hears other programs' changes (a library's listener connects on its own thread),
  // or the listener's connect has failed.
  bool Start(bool until_hearing = true);
  QuarvilTest& window() { return station_.Window(); }
  Station& station() { return station_; }
  LoadTest& load_test();

  // Clicks Load Test and waits until the load is over (its calls made, its boxes answered).
  bool Load();
  bool WaitForLoad();

  ScriptedDialogs dialogs;
  RecordingGpibBoard board;

 private:
  Station station_;
};
