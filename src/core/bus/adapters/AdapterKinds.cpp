#include "core/bus/adapters/AdapterKinds.h"

#include <memory>

#include "core/bus/adapters/AdapterArguments.h"
#include "core/bus/adapters/PlusPlusDriver.h"
#include "core/bus/adapters/ScpiSocketDriver.h"
#include "core/bus/adapters/SerialLink.h"
#include "core/bus/adapters/TcpLink.h"

namespace {

constexpr quint16 kPrologixPort = 1234;
constexpr quint16 kScpiPort = 5025;
constexpr qint32 kAr488BaudRate = 115200;
// The Prologix GPIB-USB is a USB device behind a virtual serial port; its manual has the rate
// make no difference. One is set all the same, for the port to be complete.
constexpr qint32 kPrologixUsbBaudRate = 115200;

using DriverOverLink =
    std::function<std::unique_ptr<GpibDriver>(int, std::unique_ptr<AdapterLink>)>;

BoardKind NetworkKind(const QString& name, quint16 default_port, DriverOverLink driver,
                      const QString& note_suffix) {
  BoardKind kind;
  kind.name = name;
  kind.read = [name, default_port, driver, note_suffix](const QString& args) -> Result<BoardSetup> {
    ASSIGN_OR_RETURN(const NetworkAddress address, ParseNetworkAddress(name, args, default_port));
    return BoardSetup{[driver, address](int board) {
                        return driver(board, std::make_unique<TcpLink>(address.host, address.port));
                      },
                      TcpLink(address.host, address.port).Where() + note_suffix};
  };
  return kind;
}

BoardKind SerialKind(const QString& name, bool takes_baud_rate, qint32 default_baud_rate,
                     const PlusPlusAdapter& adapter, int timeout_ms) {
  BoardKind kind;
  kind.name = name;
  kind.read = [=](const QString& args) -> Result<BoardSetup> {
    ASSIGN_OR_RETURN(const SerialLine line,
                     ParseSerialLine(name, args, takes_baud_rate, default_baud_rate));
    return BoardSetup{[adapter, line, timeout_ms](int board) -> std::unique_ptr<GpibDriver> {
                        return std::make_unique<PlusPlusDriver>(
                            board, adapter,
                            std::make_unique<SerialLink>(line.device, line.baud_rate), timeout_ms);
                      },
                      takes_baud_rate
                          ? QStringLiteral("%1, %2 baud").arg(line.device).arg(line.baud_rate)
                          : line.device};
  };
  return kind;
}

}  // namespace

BoardKind PrologixTcpKind(const AdapterWaits& waits) {
  const PlusPlusAdapter prologix_ethernet{QStringLiteral("Prologix GPIB-ETHERNET"), true, 0};
  const int timeout_ms = waits.timeout_ms;
  return NetworkKind(
      QStringLiteral("prologix-tcp"), kPrologixPort,
      [prologix_ethernet, timeout_ms](int board, std::unique_ptr<AdapterLink> link) {
        return std::make_unique<PlusPlusDriver>(board, prologix_ethernet, std::move(link),
                                                timeout_ms);
      },
      QString());
}

BoardKind PrologixSerialKind(const AdapterWaits& waits) {
  const PlusPlusAdapter prologix_usb{QStringLiteral("Prologix GPIB-USB"), true, 0};
  return SerialKind(QStringLiteral("prologix-serial"), false, kPrologixUsbBaudRate, prologix_usb,
                    waits.timeout_ms);
}

BoardKind Ar488SerialKind(const AdapterWaits& waits) {
  const PlusPlusAdapter ar488{QStringLiteral("AR488"), false, waits.ar488_start_ms};
  return SerialKind(QStringLiteral("ar488-serial"), true, kAr488BaudRate, ar488, waits.timeout_ms);
}

BoardKind ScpiSocketKind(const AdapterWaits& waits) {
  const int timeout_ms = waits.timeout_ms;
  return NetworkKind(
      QStringLiteral("scpi-socket"), kScpiPort,
      [timeout_ms](int board, std::unique_ptr<AdapterLink> link) {
        return std::make_unique<ScpiSocketDriver>(board, std::move(link), timeout_ms);
      },
      QStringLiteral("; the primary address is not used"));
}
