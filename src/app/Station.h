#pragma once

#include <memory>

#include "core/bus/BoardKind.h"
#include "core/common/Result.h"

class BusWorker;
class Dialogs;
class QuarvilTest;
class StationSession;

// The whole station: the main window with every command connected to it, and the bus worker
// that makes its driver calls. The start-up reads the board table (GpibBoards.ini) and sets up
// the bus from it, each board by its kind among the kinds given.
class Station {
 public:
  Station(Dialogs& dialogs, BoardKinds kinds);
  ~Station();

  QuarvilTest& Window() { return *window_; }
  StationSession& Session() { return *session_; }
  BusWorker& Bus() { return *bus_; }

  // Shows the main window and asks for its activation, so that the start-up runs at once even
  // where the desktop does not activate new windows by itself.
  void Show();

 private:
  Result<void> SetUpBus();

  BoardKinds kinds_;
  // Made before the window and destroyed after it, so that no load outlives its bus.
  std::unique_ptr<BusWorker> bus_;
  // The state the window renders; made before the window and destroyed after it.
  std::unique_ptr<StationSession> session_;
  std::unique_ptr<QuarvilTest> window_;
};
