#pragma once

#include "core/bus/GpibDriver.h"
#include "core/bus/LinuxGpibLibrary.h"

#include <bitset>

// The GPIB driver of linux-gpib: its user library, libgpib.so.0, is loaded at run time, so that
// the station builds and runs where linux-gpib is not installed. Loading it is this driver's
// per-thread setup; linux-gpib keeps each thread's status itself (ThreadIbsta and friends).
//
// linux-gpib's ibonl(ud, 0) on a board descriptor (a board index) closes that board's handle for
// the rest of the library's life: every later call on the board fails with EDVR, and
// ibonl(ud, 1) cannot reopen it. The station takes unit 0 offline after each error report and
// still expects its next call to reach the bus, as it does with NI's driver. So the driver
// remembers which boards were taken offline and, before the next call on one of them (other than
// taking it offline again), hands the library back to the loader and loads it afresh, which opens
// the board again.
class LinuxGpibDriver : public GpibDriver {
 public:
  static constexpr const char* kLibraryName = "libgpib.so.0";
  // linux-gpib's board descriptors: the board indices below its GPIB_MAX_NUM_BOARDS.
  static constexpr int kBoardDescriptors = 16;
  // Each fresh start of linux-gpib takes a few of the process's 1024 thread-specific keys (three
  // to six, by version) and never gives them back; past this many restarts a board taken offline
  // stays offline until the station is restarted, rather than starving the process of keys.
  static constexpr int kMaxRestarts = 100;

  // The library is found by this name through the normal library search path, or at this path.
  explicit LinuxGpibDriver(QByteArray library_name = kLibraryName);
  ~LinuxGpibDriver() override;

  void MarkSetupNotDone() override;
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return setup_failure_; }

  // linux-gpib's end mode for an NI-488.2 one (NULLend 0, NLend 1, DABend 2); linux-gpib numbers
  // NLend 2 and DABend 1. Other values pass unchanged, for the library to refuse.
  static int LinuxEndMode(int ni_end_mode);

 private:
  // Makes the library ready for a call on this descriptor; when it cannot, the call fails with
  // ERR and EDVR and SetupFailure() says why.
  bool Ready(int descriptor);
  // The per-thread setup alone: the library loaded, or the call failed as Ready says.
  bool SetUp();
  bool RestartFor(int descriptor);
  void RefreshStatus();

  LinuxGpibLibrary library_;
  bool setup_done_ = false;
  std::bitset<kBoardDescriptors> offline_boards_;
  int restarts_left_ = kMaxRestarts;
  GpibStatus status_;
  QString setup_failure_;
};
