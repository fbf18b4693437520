#pragma once

#include <QByteArray>
#include <QList>
#include <array>

#include "core/bus/BoardKind.h"
#include "core/bus/GpibDriver.h"

// A GPIB bus that needs no hardware. Which primary addresses have an instrument is set one of two
// ways: every address but the absent ones, or only the listed instruments. It answers as
// linux-gpib does on a working bus: an interface clear succeeds; a Send to an instrument succeeds
// with the count of its bytes and the newline that NLend adds, and a Send to an address without
// one fails as a bus with no listener does (ERR, ENOL, count 0). A Send to a primary address
// outside 0 to 30 fails with ERR and EARG, as linux-gpib refuses it. ibonl always succeeds.
//
// Each instrument answers "*IDN?" with "Quarvel,Simulated instrument,<board>-<address>,1.0" and
// "SYST:ERR?" with "+0,\"No error\"", each ended by a newline sent with END, and takes every other
// line silently. A Receive with no answer waiting, or from an address without an instrument, fails
// at once as a real read time-out does (ERR|TIMO, EABO, count 0); its serial-poll byte has MAV set
// while an answer waits.
// Which addresses of a simulated board have an instrument.
struct SimulatedInstruments {
  QList<int> addresses;
  bool listed_only = false;  // only the addresses (instruments=), or all but them (absent=)
};

class SimulatedBoard : public GpibDriver {
 public:
  static constexpr std::int16_t kEnol = 2;
  static constexpr std::int16_t kEarg = 4;
  static constexpr std::int16_t kEabo = 6;
  // Status bits of a call that went through: CMPL and CIC, with TACS after a Send, LACS and END
  // after a Receive that read a whole answer.
  static constexpr std::uint16_t kTimo = 0x4000;
  static constexpr std::uint16_t kEnd = 0x2000;
  static constexpr std::uint16_t kCmpl = 0x0100;
  static constexpr std::uint16_t kCic = 0x0020;
  static constexpr std::uint16_t kTacs = 0x0008;
  static constexpr std::uint16_t kLacs = 0x0004;
  // The serial-poll byte's "message available" bit.
  static constexpr std::int16_t kMav = 16;
  static constexpr int kHighestAddress = 30;

  explicit SimulatedBoard(SimulatedInstruments instruments = {});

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
  QString SetupFailure() const override { return {}; }

 private:
  bool HasInstrument(int address) const;
  void NoListener();
  void TimedOut();

  SimulatedInstruments instruments_;
  // What each instrument has to say, until it is read or cleared.
  std::array<QByteArray, kHighestAddress + 1> answers_;
  GpibStatus status_;
};

// The board table's "simulated [absent=A,B,...]" or "simulated [instruments=A,B,...]": primary
// addresses 0 to 30 with no instrument, or the only ones with an instrument.
BoardKind SimulatedBoardKind();
