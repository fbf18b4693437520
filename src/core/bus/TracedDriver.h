#pragma once

#include <memory>

#include "core/bus/GpibDriver.h"

class GpibTrace;

// One board's driver with every call written to the bus trace: the call's start time, the
// board, its kind, what was passed, the status it left and how long it took.
class TracedDriver : public GpibDriver {
 public:
  TracedDriver(std::unique_ptr<GpibDriver> driver, QString kind, GpibTrace& trace);

  void MarkSetupNotDone() override { driver_->MarkSetupNotDone(); }
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return driver_->Status(); }
  QString SetupFailure() const override { return driver_->SetupFailure(); }

 private:
  std::unique_ptr<GpibDriver> driver_;
  QString kind_;
  GpibTrace& trace_;
};
