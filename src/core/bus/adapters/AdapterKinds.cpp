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

BoardKind NetworkKind(
    const QString& name, quint16 default_port,
    std::function<std::unique_ptr<GpibDriver>(int, std::unique_ptr<AdapterLink>)> driver,
    QString note_suffix) {
  BoardKind kind;
  kind.name = name;
  kind.check = [name, default_port](const QString& args) {
    NetworkAddress address;
    return ParseNetworkAddress(name, args, default_port, &address);
  };
  kind.make = [name, default_port, driver](int board, const QString& args) {
    NetworkAddress address;
    ParseNetworkAddress(name, args, default_port, &address);
    return driver(board, std::make_unique<TcpLink>(address.host, address.port));
  };
  kind.slot_note = [name, default_port, note_suffix](const QString& args) {
    NetworkAddress address;
    ParseNetworkAddress(name, args, default_port, &address);
    return TcpLink(address.host, address.port).Where() + note_suffix;
  };
  return kind;
}

BoardKind SerialKind(const QString& name, bool takes_baud_rate, qint32 default_baud_rate,
                     PlusPlusAdapter adapter, int timeout_ms) {
  BoardKind kind;
  kind.name = name;
  kind.check = [=](const QString& args) {
    SerialLine line;
    return ParseSerialLine(name, args, takes_baud_rate, default_baud_rate, &line);
  };
  kind.make = [=](int board, const QString& args) -> std::unique_ptr<GpibDriver> {
    SerialLine line;
    ParseSerialLine(name, args, takes_baud_rate, default_baud_rate, &line);
    return std::make_unique<PlusPlusDriver>(
        board, adapter, std::make_unique<SerialLink>(line.device, line.baud_rate), timeout_ms);
  };
  kind.slot_note = [=](const QString& args) {
    SerialLine line;
    ParseSerialLine(name, args, takes_baud_rate, default_baud_rate, &line);
    return takes_baud_rate ? QStringLiteral("%1, %2 baud").arg(line.device).arg(line.baud_rate)
                           : line.device;
  };
  return kind;
}

}  // namespace

BoardKinds AdapterBoardKinds(const AdapterWaits& waits) {
  const PlusPlusAdapter prologix_ethernet{QStringLiteral("Prologix GPIB-ETHERNET"), true, 0};
  const PlusPlusAdapter prologix_usb{QStringLiteral("Prologix GPIB-USB"), true, 0};
  const PlusPlusAdapter ar488{QStringLiteral("AR488"), false, waits.ar488_start_ms};
  const int timeout_ms = waits.timeout_ms;
  return {
      NetworkKind(
          QStringLiteral("prologix-tcp"), kPrologixPort,
          [prologix_ethernet, timeout_ms](int board, std::unique_ptr<AdapterLink> link) {
            return std::make_unique<PlusPlusDriver>(board, prologix_ethernet, std::move(link),
                                                    timeout_ms);
          },
          QString()),
      SerialKind(QStringLiteral("prologix-serial"), false, kPrologixUsbBaudRate, prologix_usb,
                 timeout_ms),
      SerialKind(QStringLiteral("ar488-serial"), true, kAr488BaudRate, ar488, timeout_ms),
      NetworkKind(
          QStringLiteral("scpi-socket"), kScpiPort,
          [timeout_ms](int board, std::unique_ptr<AdapterLink> link) {
            return std::make_unique<ScpiSocketDriver>(board, std::move(link), timeout_ms);
          },
          QStringLiteral("; the primary address is not used")),
  };
}
