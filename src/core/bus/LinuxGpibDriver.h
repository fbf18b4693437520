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
// Before its first call on a board in each load, the driver checks what linux-gpib will need for
// it: its configuration file and the board's device file (/dev/gpibN). Which configuration file
// linux-gpib reads is fixed when it is built: /etc/gpib.conf where it was configured with
// --sysconfdir=/etc (as distributions build it), /usr/local/etc/gpib.conf where it was built from
// source with a plain ./configure; IB_CONFIG names another. What is missing becomes the driver's
// note (SetupFailure), which the load shows before the reports of failed calls, since without it
// every call fails with EARG. With one of the two places present, the note is given only once a
// call fails with EARG, as then the library may read the other one. A call that fails with EDVR
// and ENODEV in ibcnt (a device file with no board configured behind it) gets a note too.
class LinuxGpibDriver : public GpibDriver {
 public:
  static constexpr const char* kLibraryName = "libgpib.so.0";
  // Where linux-gpib looks for its configuration, as it was built (see above).
  static constexpr const char* kConfigFile = "/etc/gpib.conf";
  static constexpr const char* kSourceBuildConfigFile = "/usr/local/etc/gpib.conf";
  static constexpr const char* kDeviceFolder = "/dev";
  // linux-gpib's board descriptors: the board indices below its GPIB_MAX_NUM_BOARDS.
  static constexpr int kBoardDescriptors = 16;

  // The library is found by this name through the normal library search path, or at this path;
  // the boards' device files are looked for in the device folder, and the configuration file (when
  // IB_CONFIG names none) in the places given.
  explicit LinuxGpibDriver(QByteArray library_name = kLibraryName,
                           QString device_folder = QString::fromLatin1(kDeviceFolder),
                           QStringList config_places = DefaultConfigPlaces());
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
  // and opens it again, at its configured settings, at its next call. linux-gpib's
  // ibonl(board, 0) does not do that: it asks the kernel to close the board's descriptor, which
  // the kernel refuses for a board (the library prints "failed to mark device as closed!"), and
  // the board stays as it was, settings and all. What the station wants of the offline step
  // after an error report, the board back at its configured settings, is what linux-gpib's
  // ibonl(board, 1) does. So a board taken offline is sent value 1; device descriptors, which
  // the station never opens, pass unchanged.
  static int LinuxOnlineValue(int unit, int ni_value);

  // The places linux-gpib's configuration file may be, as it was built: /etc/gpib.conf and
  // /usr/local/etc/gpib.conf.
  static QStringList DefaultConfigPlaces();

  // linux-gpib's error code for an invalid argument, and the errno for "no such device" that it
  // leaves in ibcnt with EDVR.
  static constexpr int kEarg = 4;
  static constexpr int kEnodev = 19;

 private:
  // Makes the library ready for a call on this unit; when it cannot, the call fails with ERR and
  // EDVR and SetupFailure() says why.
  bool Ready(int unit);
  // What linux-gpib lacks for the board: `note` is given before any report, `earg_note` only
  // once a call on the board fails with EARG.
  struct BoardNotes {
    QString note;
    QString earg_note;
  };
  BoardNotes NotesFor(int board) const;
  QString ConfigNote(int board, bool* only_on_earg) const;
  // Whether the loaded library has the function `name` that a bus tool's call needs (`found`):
  // a library without it fails the call with ECAP and a note naming the function.
  bool Provides(bool found, const char* name);
  void RefreshStatus(int unit);

  LinuxGpibLibrary library_;
  QString device_folder_;
  QStringList config_places_;
  bool setup_done_ = false;
  QString load_failure_;
  // Worked out afresh in each load, so that a file made during a run counts at the next load.
  std::bitset<kBoardDescriptors> checked_boards_;
  std::array<BoardNotes, kBoardDescriptors> board_notes_;
  GpibStatus status_;
  QString setup_failure_;
};

// The board table's "linux-gpib": the board with that minor number in linux-gpib. It takes no
// arguments.
BoardKind LinuxGpibBoardKind(
    QByteArray library_name = LinuxGpibDriver::kLibraryName,
    QString device_folder = QString::fromLatin1(LinuxGpibDriver::kDeviceFolder));
