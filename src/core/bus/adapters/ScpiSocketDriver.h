#pragma once

#include <memory>

#include "core/bus/GpibDriver.h"
#include "core/bus/adapters/AdapterConnection.h"

// A LAN instrument taking SCPI on a raw TCP socket (port 5025), standing where a GPIB board
// would. The instrument is the only listener there is: the primary address is not used, and
// interface clear has no meaning, so SendIFC succeeds with no traffic. Send writes the bytes and a
// newline, which ends a message on a socket as EOI does on the bus.
//
// The bus tools: FindLstn finds the instrument once the connection is made, at the first address
// asked (any address reaches it); Receive reads up to a newline. A raw socket carries no device
// clear and no serial poll, so DevClear and ReadStatusByte fail with ECAP and say so.
class ScpiSocketDriver : public GpibDriver {
 public:
  // Every open and write of the link is limited to timeout_ms.
  ScpiSocketDriver(int board, std::unique_ptr<AdapterLink> link, int timeout_ms);
  ~ScpiSocketDriver() override;

  void MarkSetupNotDone() override {}
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                std::vector<std::int16_t>& found, int limit) override;
  void Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int max_bytes,
               int termination) override;
  void DevClear(std::int16_t board, std::int16_t address) override;
  void ReadStatusByte(std::int16_t board, std::int16_t address, std::int16_t& status_byte) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return connection_.note(); }

 private:
  bool Connected();
  void NotOnASocket(const QString& call, const QString& instead);

  AdapterConnection connection_;
  GpibStatus status_;
};
