#pragma once

#include <memory>

#include "core/bus/BoardKind.h"
#include "core/common/Result.h"
#include "core/common/StationFolder.h"

class BusWorker;
class Dialogs;
class HelpCommands;
class LoadTest;
class QuarvilTest;
class RecordCommands;
class StationSession;

// The whole station on one station folder: the session that holds its state, the main window
// that renders it, the commands that the window's buttons and labels start, and the bus worker
// that makes the driver calls. Each piece gets the narrow parts it works with from here. The
// start-up reads the board table (GpibBoards.ini) and sets up the bus from it, each board by its
// kind among the kinds given.
class Station {
 public:
  Station(Dialogs& dialogs, BoardKinds kinds, StationFolder folder);
  ~Station();

  QuarvilTest& Window() { return *window_; }
  StationSession& Session() { return *session_; }
  BusWorker& Bus() { return *bus_; }
  LoadTest& Load() { return *load_; }
  RecordCommands& Records() { return *records_; }
  HelpCommands& Help() { return *help_; }

  // Shows the main window and asks for its activation, so that the start-up runs at once even
  // where the desktop does not activate new windows by itself.
  void Show();

 private:
  Result<void> SetUpBus();

  BoardKinds kinds_;
  StationFolder folder_;
  // Made first and destroyed last, so that no load outlives its bus.
  std::unique_ptr<BusWorker> bus_;
  // The state the window renders; made before the window and destroyed after it.
  std::unique_ptr<StationSession> session_;
  std::unique_ptr<QuarvilTest> window_;
  // The commands go before the window they listen to.
  std::unique_ptr<LoadTest> load_;
  std::unique_ptr<RecordCommands> records_;
  std::unique_ptr<HelpCommands> help_;
};
