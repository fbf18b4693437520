#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/bus/GpibStatus.h"

// The station's thin interface to an NI-488.2 style GPIB driver, one object per board kind (or
// per board) of the board table. The station only writes to the bus. Every call blocks until the
// driver returns and leaves Status() as that call's status.
//
// Threads: a driver is made on the station's main thread at start-up and then used only by the
// bus worker thread, which makes every call, reads Status() and SetupFailure() after it, and
// destroys the driver at the end. A driver makes nothing bound to a thread before its first call.
//
// Per-thread setup: before its first call the driver must be made ready for the calling thread
// (for linux-gpib: its user library loaded, once for the process). MarkSetupNotDone() says that
// setup is due again; the next call performs it first, unless it is done for good. A failed setup
// is tried again at the next call, and the call itself then fails with ERR and iberr EDVR.
class GpibDriver {
 public:
  // End mode of Send: the driver ends the message with a newline sent with END (NI's NLend).
  static constexpr int kNLend = 1;
  // Driver error codes the station itself produces.
  static constexpr std::int16_t kEdvr = 0;

  virtual ~GpibDriver() = default;

  virtual void MarkSetupNotDone() = 0;

  // Interface clear from the board with this index.
  virtual void SendIFC(std::int16_t board) = 0;

  // Sends bytes to the instrument at a primary address (no secondary address) through a board.
  // The count is bytes.size(); the driver adds the newline of kNLend, bytes carry none.
  virtual void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                    int end_mode) = 0;

  // Takes a unit online (value 1) or offline (value 0), with NI's meaning: a board taken offline
  // is back online, at its configured settings, for the next call made on it. Its status is not
  // used by the station.
  virtual void ibonl(int unit, int value) = 0;

  virtual GpibStatus Status() const = 0;

  // A note for the operator on why calls on the last call's board fail (for linux-gpib: the
  // library could not be loaded, or its configuration or the board's device file is missing),
  // naming what is missing and what to do; empty when there is nothing to say. The load shows it
  // once, before the first report of a failed call.
  virtual QString SetupFailure() const = 0;
};
