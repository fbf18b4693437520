#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/bus/GpibStatus.h"

class GpibDriver;

// One driver call as the load sequence hands it to the bus, to be made on the bus worker thread.
struct BusCall {
  enum class Kind { SendIFC, Send, Ibonl };

  Kind kind = Kind::SendIFC;
  std::int16_t board = 0;    // for ibonl: the unit descriptor
  std::int16_t address = 0;  // for ibonl: the value
  QByteArray bytes;
  int end_mode = 0;
  // A call whose status has ERR set ends its batch there, so that its report is shown before
  // the next call goes out.
  bool stops_on_error = true;

  static BusCall SendIfc(std::int16_t board);
  static BusCall SendBytes(std::int16_t board, std::int16_t address, QByteArray bytes,
                           int end_mode);
  static BusCall Online(int unit, int value);

  // Makes the call on a driver; the driver's Status() is then this call's status.
  void MakeOn(GpibDriver& driver) const;
  // "SendIFC on board 1", "Send to address 5 on board 1", "ibonl on unit 0", for the operator.
  QString Description() const;
};

// What one call left: its status, and the notes the operator may need when it failed.
struct BusOutcome {
  GpibStatus status;
  // The driver's note on why calls fail (GpibDriver::SetupFailure), or empty.
  QString setup_failure;
  // Set once per run, when the bus trace could not be written.
  QString trace_problem;
};

using BusCalls = std::vector<BusCall>;
using BusOutcomes = std::vector<BusOutcome>;
