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
// a newline with EOI. A Send then waits for the adapter's answer to "++ver": bytes that only
// reached the system's buffer are no proof that an adapter acted on them, and an adapter that
// froze or never reads must not have its load reported as sent.
//
// The bus tools' calls: Receive is "++read eoi", DevClear "++clr" (both to the address set by
// "++addr"), ReadStatusByte "++spoll N", and FindLstn a serial poll of each address asked, an
// address whose poll is answered having an instrument (the AR488's own "++findlstn" is not used:
// its answer differs between firmware versions, and the poll works alike on both adapters). An
// adapter answers a read or a poll the instrument leaves unanswered with nothing at all, after its
// own read time-out; so each such call is followed by "++ver", whose answer, learnt once per
// connection, marks the end of the call's answer. No answer before it is a read time-out
// (ERR|TIMO, EABO); no answer at all within the station's time-out is one too.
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
  // The connection up, and the setup lines it still needs in `lines`; false when it failed.
  bool Connect(QByteArray* lines);
  bool Transmit(const QByteArray& lines);
  // Sends the lines of a call the adapter answers, and reads its answer (empty when the adapter
  // had none); false when the connection failed or the adapter did not finish in time.
  bool Ask(const QByteArray& lines, QByteArray* answer);
  // The adapter's answer to "++ver" on this connection, which ends every answer read.
  bool LearnEndMark();
  // Serial poll of one address: true with the byte, or false with the status it left.
  bool Poll(std::int16_t address, std::int16_t* status_byte);

  PlusPlusAdapter adapter_;
  AdapterConnection connection_;
  bool set_up_ = false;
  int listener_ = -1;    // the address the adapter was last given on this connection
  QByteArray end_mark_;  // the "++ver" answer, once learnt on this connection
  GpibStatus status_;
};
