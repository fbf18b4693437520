#include "core/bus/LinuxGpibDriver.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <utility>

namespace {

bool IsBoardDescriptor(int descriptor) {
  return descriptor >= 0 && descriptor < LinuxGpibDriver::kBoardDescriptors;
}

GpibStatus SetupFailed() {
  return {static_cast<std::int16_t>(GpibStatus::kErr), GpibDriver::kEdvr, 0};
}

}  // namespace

LinuxGpibDriver::LinuxGpibDriver(QByteArray library_name, QString device_folder,
                                 QStringList config_places)
    : library_(std::move(library_name)),
      device_folder_(std::move(device_folder)),
      config_places_(std::move(config_places)) {}

LinuxGpibDriver::~LinuxGpibDriver() = default;

void LinuxGpibDriver::MarkSetupNotDone() {
  setup_done_ = false;
  checked_boards_.reset();
}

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

int LinuxGpibDriver::LinuxOnlineValue(int unit, int ni_value) {
  return IsBoardDescriptor(unit) && ni_value == 0 ? 1 : ni_value;
}

QStringList LinuxGpibDriver::DefaultConfigPlaces() {
  return {QString::fromLatin1(kConfigFile), QString::fromLatin1(kSourceBuildConfigFile)};
}

void LinuxGpibDriver::SendIFC(std::int16_t board) {
  if (!Ready(board)) return;
  library_.SendIFC(board);
  RefreshStatus(board);
}

void LinuxGpibDriver::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                           int end_mode) {
  if (!Ready(board)) return;
  // A primary address with no secondary address is the address itself.
  const auto address_4882 = static_cast<LinuxGpibLibrary::Addr4882>(address);
  library_.Send(board, address_4882, bytes.constData(), static_cast<long>(bytes.size()),
                LinuxEndMode(end_mode));
  RefreshStatus(board);
}

void LinuxGpibDriver::FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                               std::vector<std::int16_t>& found, int limit) {
  found.clear();
  if (!Ready(board) || !Provides(library_.FindLstn != nullptr, "FindLstn")) return;
  std::vector<LinuxGpibLibrary::Addr4882> asked(addresses.begin(), addresses.end());
  asked.push_back(kNoAddr);
  std::vector<LinuxGpibLibrary::Addr4882> results(static_cast<std::size_t>(std::max(limit, 0)) + 1,
                                                  kNoAddr);
  library_.FindLstn(board, asked.data(), results.data(), limit);
  RefreshStatus(board);
  if (status_.Failed()) return;
  // The count of listeners found; the list holds them in the order asked.
  const auto count = std::min<std::size_t>(static_cast<std::uint16_t>(status_.ibcnt),
                                           static_cast<std::size_t>(std::max(limit, 0)));
  for (std::size_t i = 0; i < count; ++i) found.push_back(static_cast<std::int16_t>(results[i]));
}

void LinuxGpibDriver::Receive(std::int16_t board, std::int16_t address, QByteArray& bytes,
                              int max_bytes, int termination) {
  bytes.clear();
  if (!Ready(board) || !Provides(library_.Receive != nullptr, "Receive")) return;
  QByteArray buffer(std::max(max_bytes, 0), '\0');
  library_.Receive(board, static_cast<LinuxGpibLibrary::Addr4882>(address), buffer.data(),
                   static_cast<long>(buffer.size()), termination);
  RefreshStatus(board);
  // Bytes read before a time-out are kept, as the count says.
  const long read = std::clamp<long>(library_.ThreadCount(), 0, buffer.size());
  bytes = buffer.left(read);
}

void LinuxGpibDriver::DevClear(std::int16_t board, std::int16_t address) {
  if (!Ready(board) || !Provides(library_.DevClear != nullptr, "DevClear")) return;
  library_.DevClear(board, static_cast<LinuxGpibLibrary::Addr4882>(address));
  RefreshStatus(board);
}

void LinuxGpibDriver::ReadStatusByte(std::int16_t board, std::int16_t address,
                                     std::int16_t& status_byte) {
  status_byte = 0;
  if (!Ready(board) || !Provides(library_.ReadStatusByte != nullptr, "ReadStatusByte")) return;
  short result = 0;
  library_.ReadStatusByte(board, static_cast<LinuxGpibLibrary::Addr4882>(address), &result);
  RefreshStatus(board);
  status_byte = result;
}

bool LinuxGpibDriver::Provides(bool found, const char* name) {
  if (found) return true;
  status_ = {static_cast<std::int16_t>(GpibStatus::kErr), kEcap, 0};
  const QString missing =
      QStringLiteral(
          "The GPIB library %1 has no function %2, which this command "
          "needs: install a linux-gpib release that has it.")
          .arg(QString::fromLocal8Bit(library_.FileName()), QString::fromLatin1(name));
  setup_failure_ =
      setup_failure_.isEmpty() ? missing : setup_failure_ + QStringLiteral("\r\n") + missing;
  return false;
}

void LinuxGpibDriver::ibonl(int unit, int value) {
  if (!Ready(unit)) return;
  library_.ibonl(unit, LinuxOnlineValue(unit, value));
  RefreshStatus(unit);
}

bool LinuxGpibDriver::Ready(int unit) {
  // The library is loaded once; a failed load is tried again at the next call, and a load that
  // succeeded is not repeated whatever the setup mark says.
  if (!setup_done_) {
    setup_done_ = library_.IsOpen() || library_.Open(&load_failure_);
  }
  if (!setup_done_) {
    status_ = SetupFailed();
    setup_failure_ = QStringLiteral(
                         "The GPIB library could not be loaded: %1.\r\nClear \"Card "
                         "Installed\" to load tests without a GPIB board.")
                         .arg(load_failure_);
    return false;
  }
  if (IsBoardDescriptor(unit) && !checked_boards_.test(static_cast<std::size_t>(unit))) {
    checked_boards_.set(static_cast<std::size_t>(unit));
    board_notes_[static_cast<std::size_t>(unit)] = NotesFor(unit);
  }
  setup_failure_ =
      IsBoardDescriptor(unit) ? board_notes_[static_cast<std::size_t>(unit)].note : QString();
  return true;
}

QString LinuxGpibDriver::ConfigNote(int board, bool* only_on_earg) const {
  *only_on_earg = false;
  const QByteArray named = qgetenv("IB_CONFIG");
  if (!named.isEmpty()) {
    const QString config = QString::fromLocal8Bit(named);
    if (QFileInfo::exists(config)) return {};
    return QStringLiteral(
               "linux-gpib's configuration file %1 does not exist, so linux-gpib "
               "cannot open board %2: write it as linux-gpib's documentation of "
               "gpib.conf says (or name another file in IB_CONFIG) and run "
               "gpib_config.")
        .arg(config)
        .arg(board);
  }
  QStringList present;
  QStringList absent;
  for (const QString& place : config_places_)
    (QFileInfo::exists(place) ? present : absent) << place;
  if (absent.isEmpty()) return {};
  const QString places = config_places_.join(QStringLiteral(" or "));
  const QString where = QStringLiteral(
      "linux-gpib reads its configuration from %1, as it was built (/etc with "
      "--sysconfdir=/etc, as distributions build it; /usr/local/etc with a plain ./configure)");
  if (present.isEmpty()) {
    return QStringLiteral(
               "linux-gpib's configuration file does not exist, so linux-gpib cannot open "
               "board %1: %2, and there is neither. Write it as linux-gpib's documentation "
               "of gpib.conf says (or name another file in IB_CONFIG) and run gpib_config.")
        .arg(board)
        .arg(where.arg(places));
  }
  // One place holds a file: the installed library may read the other one, which its calls show
  // by failing with EARG.
  *only_on_earg = true;
  return QStringLiteral(
             "The calls on board %1 fail with EARG, as they do when linux-gpib cannot read its "
             "configuration: %2; %3 exists, but %4 does not. Write the file the installed "
             "linux-gpib reads (or name it in IB_CONFIG), or build linux-gpib with "
             "--sysconfdir=/etc, and run gpib_config.")
      .arg(board)
      .arg(where.arg(places), present.join(QStringLiteral(", ")),
           absent.join(QStringLiteral(", ")));
}

LinuxGpibDriver::BoardNotes LinuxGpibDriver::NotesFor(int board) const {
  BoardNotes notes;
  QStringList missing;
  bool only_on_earg = false;
  const QString config_note = ConfigNote(board, &only_on_earg);
  if (only_on_earg) {
    notes.earg_note = config_note;
  } else if (!config_note.isEmpty()) {
    missing << config_note;
  }
  const QString device = QDir(device_folder_).filePath(QStringLiteral("gpib%1").arg(board));
  if (!QFileInfo::exists(device)) {
    missing << QStringLiteral(
                   "The device file %1 does not exist, so linux-gpib cannot reach "
                   "board %2: load linux-gpib's kernel driver for the board and run "
                   "gpib_config, or make board %2 another kind in GpibBoards.ini (for "
                   "example %2=simulated).")
                   .arg(device)
                   .arg(board);
  }
  notes.note = missing.join(QStringLiteral("\r\n"));
  return notes;
}

void LinuxGpibDriver::RefreshStatus(int unit) {
  // The status word and the count are cut to their low 16 bits and read as signed.
  status_.ibsta = static_cast<std::int16_t>(static_cast<std::uint16_t>(library_.ThreadIbsta()));
  status_.iberr = static_cast<std::int16_t>(library_.ThreadIberr());
  status_.ibcnt = static_cast<std::int16_t>(static_cast<std::uint16_t>(library_.ThreadCount()));
  if (!status_.Failed() || !IsBoardDescriptor(unit)) return;
  const BoardNotes& notes = board_notes_[static_cast<std::size_t>(unit)];
  QString extra;
  if (status_.iberr == kEarg && !notes.earg_note.isEmpty()) {
    extra = notes.earg_note;
  } else if (status_.iberr == kEdvr && status_.ibcnt == kEnodev) {
    // linux-gpib leaves the errno of a failed system call in ibcnt: ENODEV is the kernel's
    // answer on a device file whose board gpib_config has not set up.
    extra = QStringLiteral(
                "Board %1 is not configured: its device file %2 exists, but linux-gpib's "
                "kernel driver answers that no board is set up behind it (EDVR with ENODEV, "
                "ibcnt=0x13). Run gpib_config for it (as root: gpib_config --minor %1) after "
                "loading the kernel driver for the board.")
                .arg(unit)
                .arg(QDir(device_folder_).filePath(QStringLiteral("gpib%1").arg(unit)));
  }
  if (extra.isEmpty() || setup_failure_.contains(extra)) return;
  setup_failure_ =
      setup_failure_.isEmpty() ? extra : setup_failure_ + QStringLiteral("\r\n") + extra;
}

BoardKind LinuxGpibBoardKind(QByteArray library_name, QString device_folder) {
  BoardKind kind;
  kind.name = QStringLiteral("linux-gpib");
  kind.read = [library_name, device_folder](const QString& args) -> Result<BoardSetup> {
    if (!args.isEmpty()) {
      return Fault(QStringLiteral("\"linux-gpib\" takes no arguments, not \"%1\"").arg(args));
    }
    return BoardSetup{[library_name, device_folder](int) -> std::unique_ptr<GpibDriver> {
                        return std::make_unique<LinuxGpibDriver>(library_name, device_folder);
                      },
                      QString()};
  };
  return kind;
}
