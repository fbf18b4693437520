#include "core/bus/LinuxGpibDriver.h"

#include <QtGlobal>

#include <utility>

namespace {

bool IsBoardDescriptor(int descriptor) {
  return descriptor >= 0 && descriptor < LinuxGpibDriver::kBoardDescriptors;
}

}  // namespace

LinuxGpibDriver::LinuxGpibDriver(QByteArray library_name) : library_(std::move(library_name)) {}

LinuxGpibDriver::~LinuxGpibDriver() = default;

void LinuxGpibDriver::MarkSetupNotDone() { setup_done_ = false; }

int LinuxGpibDriver::LinuxEndMode(int ni_end_mode) {
  switch (ni_end_mode) {
    case 0:
      return LinuxGpibLibrary::kNullEnd;
    case 1:
      return LinuxGpibLibrary::kNlEnd;
    case 2:
      return LinuxGpibLibrary::kDabEnd;
    default:
      return ni_end_mode;
  }
}

void LinuxGpibDriver::SendIFC(std::int16_t board) {
  if (!Ready(board)) return;
  library_.SendIFC(board);
  RefreshStatus();
}

void LinuxGpibDriver::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                           int end_mode) {
  if (!Ready(board)) return;
  // A primary address with no secondary address is the address itself.
  const auto address_4882 = static_cast<LinuxGpibLibrary::Addr4882>(address);
  library_.Send(board, address_4882, bytes.constData(), static_cast<long>(bytes.size()),
                LinuxEndMode(end_mode));
  RefreshStatus();
}

void LinuxGpibDriver::ibonl(int unit, int value) {
  // Every error report takes unit 0 offline, also while it is offline from the report before
  // (loads on another board). Bringing it back only to close it again would spend a restart, and
  // the restarts are few, so the call goes to the library as the board stands.
  const bool offline_already = value == 0 && IsBoardDescriptor(unit) && offline_boards_.test(unit);
  if (!(offline_already ? SetUp() : Ready(unit))) return;
  library_.ibonl(unit, value);
  RefreshStatus();
  // A refused ibonl has closed nothing; restarting the library for it would only cost keys.
  if (value == 0 && IsBoardDescriptor(unit) && !status_.Failed()) offline_boards_.set(unit);
}

bool LinuxGpibDriver::Ready(int descriptor) {
  if (IsBoardDescriptor(descriptor) && offline_boards_.test(descriptor) &&
      !RestartFor(descriptor)) {
    status_ = {static_cast<std::int16_t>(GpibStatus::kErr), kEdvr, 0};
    return false;
  }
  return SetUp();
}

bool LinuxGpibDriver::SetUp() {
  if (!setup_done_) setup_done_ = library_.Open(&setup_failure_);
  if (!setup_done_) {
    status_ = {static_cast<std::int16_t>(GpibStatus::kErr), kEdvr, 0};
    return false;
  }
  setup_failure_.clear();
  return true;
}

bool LinuxGpibDriver::RestartFor(int descriptor) {
  if (restarts_left_ == 0) {
    setup_failure_ =
        QStringLiteral("board %1 was taken offline, and linux-gpib has already been restarted "
                       "%2 times in this run to bring boards back, the most the station allows; "
                       "restart the station to use board %1 again")
            .arg(descriptor)
            .arg(kMaxRestarts);
    return false;
  }
  --restarts_left_;
  if (!library_.Close()) {
    qWarning("linux-gpib stayed loaded when closed; board %d, taken offline, cannot be reopened",
             descriptor);
  }
  offline_boards_.reset();
  setup_done_ = false;
  return true;
}

void LinuxGpibDriver::RefreshStatus() {
  // The status word and the count are cut to their low 16 bits and read as signed.
  status_.ibsta = static_cast<std::int16_t>(static_cast<std::uint16_t>(library_.ThreadIbsta()));
  status_.iberr = static_cast<std::int16_t>(library_.ThreadIberr());
  status_.ibcnt = static_cast<std::int16_t>(static_cast<std::uint16_t>(library_.ThreadCount()));
}
