#pragma once

#include <QString>
#include <cstdint>
#include <functional>

#include "core/bus/GpibDriver.h"
#include "support/CallThread.h"

// What one driver call left, as the bus worker reads it after the call: the status and the note.
struct DriverCall {
  std::uint16_t ibsta = 0;
  std::int16_t iberr = 0;
  std::int16_t ibcnt = 0;
  QString note;
};

// Makes a call of the driver's on the worker thread and reads what it left there.
inline DriverCall MakeCall(CallThread& worker, GpibDriver& driver,
                           const std::function<void()>& call) {
  DriverCall result;
  worker.Run([&] {
    call();
    const GpibStatus status = driver.Status();
    result = {static_cast<std::uint16_t>(status.ibsta), status.iberr, status.ibcnt,
              driver.SetupFailure()};
  });
  return result;
}
