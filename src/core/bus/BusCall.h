#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/bus/GpibStatus.h"

class GpibDriver;
struct BusOutcome;

// One driver call as the load sequence or a bus tool hands it to the bus, to be made on the bus
// worker thread; or the taking or release of a board's lock (BoardLocks), which the worker makes
// between them.
struct BusCall {
  enum class Kind {
    SendIFC,
    Send,
    Ibonl,
    FindLstn,
    Receive,
    DevClear,
    ReadStatusByte,
    HoldBoard,
    ReleaseBoard
  };

  Kind kind = Kind::SendIFC;
  std::int16_t board = 0;    // for ibonl: the unit descriptor
  std::int16_t address = 0;  // for ibonl: the value
  QByteArray bytes;
  int end_mode = 0;
  // A call whose status has ERR set ends its batch there, so that its report is shown before
  // the next call goes out.
  bool stops_on_error = true;
  std::vector<std::int16_t> addresses;  // FindLstn: the primary addresses asked
  int max_bytes = 0;                    // Receive: the most bytes read

  static BusCall SendIfc(std::int16_t board);
  static BusCall SendBytes(std::int16_t board, std::int16_t address, QByteArray bytes,
                           int end_mode);
  static BusCall Online(int unit, int value);
  static BusCall FindListeners(std::int16_t board, std::vector<std::int16_t> addresses);
  static BusCall ReceiveBytes(std::int16_t board, std::int16_t address, int max_bytes);
  static BusCall Clear(std::int16_t board, std::int16_t address);
  static BusCall SerialPoll(std::int16_t board, std::int16_t address);
  // The board's lock, taken before a load's or a tool's first call and released after its last.
  static BusCall Hold(std::int16_t board);
  static BusCall Release(std::int16_t board);

  bool IsLock() const { return kind == Kind::HoldBoard || kind == Kind::ReleaseBoard; }

  // Makes the call on a driver; the driver's Status() is then this call's status, and what the
  // call hands back (bytes received, listeners, status byte) goes into `outcome`.
  void MakeOn(GpibDriver& driver, BusOutcome& outcome) const;
  // The driver call's name as the trace and the error reports give it ("Receive").
  QString Name() const;
  // "SendIFC on board 1", "Send to address 5 on board 1", "ibonl on unit 0", for the operator.
  QString Description() const;
};

// What one call left: its status, what it handed back, and the notes the operator may need when
// it failed.
struct BusOutcome {
  GpibStatus status;
  // The driver's note on why calls fail (GpibDriver::SetupFailure), or empty.
  QString setup_failure;
  // Set once per run, when the bus trace could not be written.
  QString trace_problem;
  QByteArray received;                  // Receive
  std::vector<std::int16_t> listeners;  // FindLstn
  std::int16_t status_byte = 0;         // ReadStatusByte
  qint64 micros = 0;                    // how long the call took
};

using BusCalls = std::vector<BusCall>;
using BusOutcomes = std::vector<BusOutcome>;
