#pragma once

#include <QStringList>
#include <array>
#include <bitset>

#include "core/bus/BoardKind.h"
#include "core/bus/GpibDriver.h"
#include "core/bus/LinuxGpibLibrary.h"

// The GPIB driver of linux-gpib: its user library, libgpib.so.0, is loaded at run time, so that
// the station builds and runs where linux-gpib is not installed. Loading it is this driver's
// per-thread setup; linux-gpib keeps each thread's status itself (ThreadIbsta and friends). Once
// loaded, the library stays loaded for the life of the process: linux-gpib cannot be restarted
// cleanly (each start keeps a device file open and takes thread-specific keys for good).
//
// Before its first call on a board in a run, the driver checks what linux-gpib will need for it:
// its configuration file (/etc/gpib.conf, or the file IB_CONFIG names) and the board's device
// file (/dev/gpibN). What is missing becomes the driver's note (SetupFailure), which the load
// shows before the reports of failed calls, since without them every call fails with EARG.
class LinuxGpibDriver : public GpibDriver {
 public:
  static constexpr const char* kLibraryName = "libgpib.so.0";
  static constexpr const char* kConfigFile = "/etc/gpib.conf";
  static constexpr const char* kDeviceFolder = "/dev";
  // linux-gpib's board descriptors: the board indices below its GPIB_MAX_NUM_BOARDS.
  static constexpr int kBoardDescriptors = 16;

  // The library is found by this name through the normal library search path, or at this path;
  // the boards' device files are looked for in the device folder.
  explicit LinuxGpibDriver(QByteArray library_name = kLibraryName,
                           QString device_folder = QString::fromLatin1(kDeviceFolder));
  ~LinuxGpibDriver() override;

  void MarkSetupNotDone() override;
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
  QString SetupFailure() const override { return setup_failure_; }

  // linux-gpib's end mode for an NI-488.2 one (NULLend 0, NLend 1, DABend 2); linux-gpib numbers
  // NLend 2 and DABend 1. Other values pass unchanged, for the library to refuse.
  static int LinuxEndMode(int ni_end_mode);
  // linux-gpib's ibonl value for an NI-488.2 one on this unit. NI's driver takes a board offline
  // and opens it again at its next call; linux-gpib's ibonl(board, 0) instead closes the board for
  // the rest of the library's life, and ibonl(board, 1) does not reopen it. What the station
  // wants of the offline step after an error report, the board back at its configured settings,
  // is what linux-gpib's ibonl(board, 1) does. So a board taken offline is sent value 1; device
  // descriptors, which the station never opens, pass unchanged.
  static int LinuxOnlineValue(int unit, int ni_value);

  // The configuration file linux-gpib reads: IB_CONFIG when set, else /etc/gpib.conf.
  static QString ConfigFile();

 private:
  // Makes the library ready for a call on this unit; when it cannot, the call fails with ERR and
  // EDVR and SetupFailure() says why.
  bool Ready(int unit);
  QString BoardNote(int board) const;
  // Whether the loaded library has the function `name` that a bus tool's call needs (`found`):
  // a library without it fails the call with ECAP and a note naming the function.
  bool Provides(bool found, const char* name);
  void RefreshStatus();

  LinuxGpibLibrary library_;
  QString device_folder_;
  bool setup_done_ = false;
  QString load_failure_;
  std::bitset<kBoardDescriptors> checked_boards_;
  std::array<QString, kBoardDescriptors> board_notes_;
  GpibStatus status_;
  QString setup_failure_;
};

// The board table's "linux-gpib": the board with that minor number in linux-gpib. It takes no
// arguments.
BoardKind LinuxGpibBoardKind(
    QByteArray library_name = LinuxGpibDriver::kLibraryName,
    QString device_folder = QString::fromLatin1(LinuxGpibDriver::kDeviceFolder));
