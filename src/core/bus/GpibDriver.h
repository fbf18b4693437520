#pragma once

#include "core/bus/GpibStatus.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

// The station's thin interface to an NI-488.2 style GPIB driver. The station only writes to the
// bus. Every call blocks until the driver returns and leaves Status() as that call's status.
//
// Per-thread setup: before its first call the driver must be made ready for the calling thread
// (for linux-gpib: its user library loaded). MarkSetupNotDone() says that setup is due again; the
// next call performs it first. A failed setup is tried again at the next call, and the call
// itself then fails with ERR and iberr EDVR.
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

  // Takes a unit online (value 1) or offline (value 0). Its status is not used by the station.
  // A board taken offline is back online for the next call made on it, as with NI's driver.
  virtual void ibonl(int unit, int value) = 0;

  virtual GpibStatus Status() const = 0;

  // Why the last call could not reach the driver because its setup failed (for linux-gpib: the
  // loader's own message), or empty when it did reach it or no call has been made.
  virtual QString SetupFailure() const = 0;
};
