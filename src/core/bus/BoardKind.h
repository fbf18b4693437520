#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "core/bus/GpibDriver.h"

// One kind of board that a line of the board table (GpibBoards.ini, "N=KIND ARGS") can name:
// "linux-gpib", "simulated", and the adapters. The table's reader looks a line's kind up among the
// kinds it is given, checks the line's arguments with `check`, and makes one driver per listed
// board with `make`.
struct BoardKind {
  QString name;
  // Checks the text after the kind's name (trimmed; may be empty). Returns what is wrong, for a
  // message that the reader completes with the file and line, or empty when the text is good.
  std::function<QString(const QString& args)> check;
  // Makes the driver of one board from checked arguments. It runs on the station's main thread
  // at start-up; the driver makes nothing bound to a thread (sockets, timers, serial ports) before
  // its first call, which, like every later call and its destruction, comes from the bus worker.
  std::function<std::unique_ptr<GpibDriver>(int board, const QString& args)> make;
  // A few words an operator sees beside the kind in the board-index box's tooltip (for a LAN
  // instrument: that the primary address is not used); empty for none.
  std::function<QString(const QString& args)> slot_note;
};

using BoardKinds = std::vector<BoardKind>;
