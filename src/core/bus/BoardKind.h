#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/bus/GpibDriver.h"
#include "core/common/Result.h"

// One board of the table, its line read once: what makes the board's driver, and the few words an
// operator sees beside its kind.
struct BoardSetup {
  // Makes the driver of the board. It runs on the station's main thread at start-up; the driver
  // makes nothing bound to a thread (sockets, timers, serial ports) before its first call, which,
  // like every later call and its destruction, comes from the bus worker.
  std::function<std::unique_ptr<GpibDriver>(int board)> make;
  // Shown beside the kind in the board-index box's tooltip (for a LAN instrument: that the
  // primary address is not used); empty for none.
  QString slot_note;
};

// One kind of board that a line of the board table (GpibBoards.ini, "N=KIND ARGS") can name:
// "linux-gpib", "simulated", the adapters and VXI-11. The table's reader looks a line's kind up
// among the kinds it is given and reads the line's arguments with `read`, once.
struct BoardKind {
  QString name;
  // Reads the text after the kind's name (trimmed; may be empty): the board's set-up, or what is
  // wrong with the text, for a message that the reader completes with the file and the line.
  std::function<Result<BoardSetup>(const QString& args)> read;
};

using BoardKinds = std::vector<BoardKind>;
