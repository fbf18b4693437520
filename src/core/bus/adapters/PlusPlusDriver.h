#pragma once

#include <QString>
#include <memory>

#include "core/bus/GpibDriver.h"
#include "core/bus/adapters/AdapterConnection.h"

// What sets one "++" adapter apart from another.
struct PlusPlusAdapter {
  QString name;  // for the operator's note: "Prologix GPIB-ETHERNET", "AR488"
  // Prologix controllers save settings to their EEPROM as they change unless told not to.
  bool stop_saving = false;
  // How long a freshly opened adapter may take to start: an Arduino restarts when its serial
  // port is opened, and what reaches it before its firmware runs is lost or, worse, half read.
  int start_ms = 0;
};

// A GPIB board that is an adapter speaking the "++" host protocol over a link. Each call goes out
// as one write: the adapter's setup at the start of a connection, the listener's address when it
// changed, then the call's own line. What goes on the bus is what linux-gpib puts there for the
// same call: SendIFC pulses IFC; Send addresses the instrument as listener and sends the bytes and
// a newline with EOI.
class PlusPlusDriver : public GpibDriver {
 public:
  // Every open and write of the link is limited to timeout_ms.
  PlusPlusDriver(int board, PlusPlusAdapter adapter, std::unique_ptr<AdapterLink> link,
                 int timeout_ms);
  ~PlusPlusDriver() override;

  // The adapter is set up and addressed again before the next call, as on a new connection.
  void MarkSetupNotDone() override;
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  // An adapter has no offline state the station needs: the call succeeds and sends nothing.
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return connection_.note(); }

 private:
  // The connection up, and the setup lines it still needs in `lines`; false when it failed.
  bool Connect(QByteArray* lines);
  bool Transmit(const QByteArray& lines);

  PlusPlusAdapter adapter_;
  AdapterConnection connection_;
  bool set_up_ = false;
  int listener_ = -1;  // the address the adapter was last given on this connection
  GpibStatus status_;
};
