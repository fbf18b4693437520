#include "core/bus/BusCall.h"

#include <utility>

#include "core/bus/GpibDriver.h"

BusCall BusCall::SendIfc(std::int16_t board) { return {Kind::SendIFC, board, 0, {}, 0, true}; }

BusCall BusCall::SendBytes(std::int16_t board, std::int16_t address, QByteArray bytes,
                           int end_mode) {
  return {Kind::Send, board, address, std::move(bytes), end_mode, true};
}

BusCall BusCall::Online(int unit, int value) {
  // The status of ibonl is never looked at, so it never ends a batch.
  return {Kind::Ibonl, static_cast<std::int16_t>(unit), static_cast<std::int16_t>(value), {}, 0,
          false};
}

void BusCall::MakeOn(GpibDriver& driver) const {
  switch (kind) {
    case Kind::SendIFC:
      driver.SendIFC(board);
      break;
    case Kind::Send:
      driver.Send(board, address, bytes, end_mode);
      break;
    case Kind::Ibonl:
      driver.ibonl(board, address);
      break;
  }
}

QString BusCall::Description() const {
  switch (kind) {
    case Kind::SendIFC:
      return QStringLiteral("SendIFC on board %1").arg(board);
    case Kind::Send:
      return QStringLiteral("Send to address %1 on board %2").arg(address).arg(board);
    case Kind::Ibonl:
      return QStringLiteral("ibonl on unit %1").arg(board);
  }
  return {};
}
