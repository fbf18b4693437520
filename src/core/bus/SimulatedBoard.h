#pragma once

#include <QList>

#include "core/bus/BoardKind.h"
#include "core/bus/GpibDriver.h"

// A GPIB bus that needs no hardware: a board with an instrument listening at every primary
// address but the absent ones. It answers as linux-gpib does on a working bus: an interface
// clear succeeds, a Send to a listener succeeds with the count of its bytes and the newline that
// NLend adds, and a Send to an absent address fails as a bus with no listener does (ERR, ENOL,
// count 0). A Send to a primary address outside 0 to 30 fails with ERR and EARG, as linux-gpib
// refuses it. ibonl always succeeds.
class SimulatedBoard : public GpibDriver {
 public:
  static constexpr std::int16_t kEnol = 2;
  static constexpr std::int16_t kEarg = 4;
  // Status bits of a call that went through: CMPL and CIC, with TACS after a Send.
  static constexpr std::uint16_t kCmpl = 0x0100;
  static constexpr std::uint16_t kCic = 0x0020;
  static constexpr std::uint16_t kTacs = 0x0008;

  explicit SimulatedBoard(QList<int> absent_addresses = {});

  void MarkSetupNotDone() override {}
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return {}; }

 private:
  QList<int> absent_;
  GpibStatus status_;
};

// The board table's "simulated [absent=A,B,...]": primary addresses 0 to 30 with no instrument.
BoardKind SimulatedBoardKind();
