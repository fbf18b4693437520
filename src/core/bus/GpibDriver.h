#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/bus/GpibStatus.h"

// The station's thin interface to an NI-488.2 style GPIB driver, one object per board kind (or
// per board) of the board table. A Load Test only writes to the bus; the bus tools also find
// listeners, read, clear and poll. Every call blocks until the driver returns and leaves Status()
// as that call's status, with linux-gpib's meaning of ibsta, iberr and ibcnt.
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
  static constexpr std::int16_t kEcap = 11;
  // Termination of Receive: stop at the byte sent with END (linux-gpib's STOPend).
  static constexpr int kStopEnd = 0x100;
  // Ends an address list of FindLstn (linux-gpib's NOADDR).
  static constexpr std::uint16_t kNoAddr = 0xFFFF;

  virtual ~GpibDriver() = default;

  virtual void MarkSetupNotDone() = 0;

  // Interface clear from the board with this index.
  virtual void SendIFC(std::int16_t board) = 0;

  // Sends bytes to the instrument at a primary address (no secondary address) through a board.
  // The count is bytes.size(); the driver adds the newline of kNLend, bytes carry none.
  virtual void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                    int end_mode) = 0;

  // Finds which of the primary addresses have a listener (NI-488.2 FindLstn; the list passed
  // without its NOADDR end). `found` receives at most `limit` of them, in the order asked;
  // ibcnt is how many were found.
  virtual void FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                        std::vector<std::int16_t>& found, int limit) = 0;

  // Receives from the instrument at a primary address until END (termination kStopEnd) or
  // max_bytes; `bytes` holds what was read, ibcnt its count. A read that gets nothing in time
  // fails with ERR|TIMO and EABO.
  virtual void Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int max_bytes,
                       int termination) = 0;

  // Selected device clear of one instrument (NI-488.2 DevClear).
  virtual void DevClear(std::int16_t board, std::int16_t address) = 0;

  // Serial poll of one instrument (NI-488.2 ReadStatusByte); the status byte in `status_byte`.
  virtual void ReadStatusByte(std::int16_t board, std::int16_t address,
                              std::int16_t& status_byte) = 0;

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
