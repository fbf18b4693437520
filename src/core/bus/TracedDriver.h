#pragma once

#include <memory>

#include "core/bus/GpibDriver.h"
#include "core/bus/GpibTrace.h"

// One board's driver with every call written to the bus trace: the call's start time, the
// board, its kind, what was passed, the status it left and how long it took.
class TracedDriver : public GpibDriver {
 public:
  TracedDriver(std::unique_ptr<GpibDriver> driver, QString kind, GpibTrace& trace);

  void MarkSetupNotDone() override { driver_->MarkSetupNotDone(); }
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
  GpibStatus Status() const override { return driver_->Status(); }
  QString SetupFailure() const override { return driver_->SetupFailure(); }

 private:
  GpibTrace::Row NewRow(int board, const char* call) const;

  std::unique_ptr<GpibDriver> driver_;
  QString kind_;
  GpibTrace& trace_;
};
