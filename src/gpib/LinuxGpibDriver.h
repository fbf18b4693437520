#pragma once

#include "gpib/GpibDriver.h"

// The GPIB driver of linux-gpib: its user library, libgpib.so.0, is loaded at run time, so that
// the station builds and runs where linux-gpib is not installed.
class LinuxGpibDriver : public GpibDriver {
 public:
  LinuxGpibDriver();
  ~LinuxGpibDriver() override;

  void MarkSetupNotDone() override;
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return setup_failure_; }

 private:
  GpibStatus status_;
  QString setup_failure_;
};
