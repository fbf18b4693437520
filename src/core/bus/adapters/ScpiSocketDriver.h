#pragma once

#include <memory>

#include "core/bus/GpibDriver.h"
#include "core/bus/adapters/AdapterConnection.h"

// A LAN instrument taking SCPI on a raw TCP socket (port 5025), standing where a GPIB board
// would. The instrument is the only listener there is: the primary address is not used, and
// interface clear has no meaning, so SendIFC succeeds with no traffic. Send writes the bytes and a
// newline, which ends a message on a socket as EOI does on the bus.
class ScpiSocketDriver : public GpibDriver {
 public:
  // Every open and write of the link is limited to timeout_ms.
  ScpiSocketDriver(int board, std::unique_ptr<AdapterLink> link, int timeout_ms);
  ~ScpiSocketDriver() override;

  void MarkSetupNotDone() override {}
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return connection_.note(); }

 private:
  AdapterConnection connection_;
  GpibStatus status_;
};
