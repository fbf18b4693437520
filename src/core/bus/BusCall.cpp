#include "core/bus/BusCall.h"

#include <utility>

#include "core/bus/GpibDriver.h"

namespace {

BusCall Made(BusCall::Kind kind, std::int16_t board, std::int16_t address = 0) {
  BusCall call;
  call.kind = kind;
  call.board = board;
  call.address = address;
  return call;
}

}  // namespace

BusCall BusCall::SendIfc(std::int16_t board) { return Made(Kind::SendIFC, board); }

BusCall BusCall::SendBytes(std::int16_t board, std::int16_t address, QByteArray bytes,
                           int end_mode) {
  BusCall call = Made(Kind::Send, board, address);
  call.bytes = std::move(bytes);
  call.end_mode = end_mode;
  return call;
}

BusCall BusCall::Online(int unit, int value) {
  BusCall call =
      Made(Kind::Ibonl, static_cast<std::int16_t>(unit), static_cast<std::int16_t>(value));
  // The status of ibonl is never looked at, so it never ends a batch.
  call.stops_on_error = false;
  return call;
}

BusCall BusCall::FindListeners(std::int16_t board, std::vector<std::int16_t> addresses) {
  BusCall call = Made(Kind::FindLstn, board);
  call.addresses = std::move(addresses);
  return call;
}

BusCall BusCall::ReceiveBytes(std::int16_t board, std::int16_t address, int max_bytes) {
  BusCall call = Made(Kind::Receive, board, address);
  call.max_bytes = max_bytes;
  call.end_mode = GpibDriver::kStopEnd;
  return call;
}

BusCall BusCall::Clear(std::int16_t board, std::int16_t address) {
  return Made(Kind::DevClear, board, address);
}

BusCall BusCall::SerialPoll(std::int16_t board, std::int16_t address) {
  return Made(Kind::ReadStatusByte, board, address);
}

BusCall BusCall::Hold(std::int16_t board) { return Made(Kind::HoldBoard, board); }

BusCall BusCall::Release(std::int16_t board) {
  BusCall call = Made(Kind::ReleaseBoard, board);
  call.stops_on_error = false;
  return call;
}

void BusCall::MakeOn(GpibDriver& driver, BusOutcome& outcome) const {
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
    case Kind::FindLstn:
      driver.FindLstn(board, addresses, outcome.listeners, static_cast<int>(addresses.size()));
      break;
    case Kind::Receive:
      driver.Receive(board, address, outcome.received, max_bytes, end_mode);
      break;
    case Kind::DevClear:
      driver.DevClear(board, address);
      break;
    case Kind::ReadStatusByte:
      driver.ReadStatusByte(board, address, outcome.status_byte);
      break;
    case Kind::HoldBoard:
    case Kind::ReleaseBoard:
      return;  // no driver call: the worker holds the locks
  }
  outcome.status = driver.Status();
  outcome.setup_failure = driver.SetupFailure();
}

QString BusCall::Name() const {
  switch (kind) {
    case Kind::SendIFC:
      return QStringLiteral("SendIFC");
    case Kind::Send:
      return QStringLiteral("Send");
    case Kind::Ibonl:
      return QStringLiteral("ibonl");
    case Kind::FindLstn:
      return QStringLiteral("FindLstn");
    case Kind::Receive:
      return QStringLiteral("Receive");
    case Kind::DevClear:
      return QStringLiteral("DevClear");
    case Kind::ReadStatusByte:
      return QStringLiteral("ReadStatusByte");
    case Kind::HoldBoard:
      return QStringLiteral("Hold");
    case Kind::ReleaseBoard:
      return QStringLiteral("Release");
  }
  return {};
}

QString BusCall::Description() const {
  switch (kind) {
    case Kind::SendIFC:
      return QStringLiteral("SendIFC on board %1").arg(board);
    case Kind::Ibonl:
      return QStringLiteral("ibonl on unit %1").arg(board);
    case Kind::FindLstn:
      return QStringLiteral("FindLstn on board %1").arg(board);
    case Kind::Send:
    case Kind::Receive:
    case Kind::DevClear:
    case Kind::ReadStatusByte:
      return QStringLiteral("%1 %2 address %3 on board %4")
          .arg(Name(), kind == Kind::Send || kind == Kind::DevClear ? QStringLiteral("to")
                                                                    : QStringLiteral("from"))
          .arg(address)
          .arg(board);
    case Kind::HoldBoard:
      return QStringLiteral("Waiting for board %1, which another program is using").arg(board);
    case Kind::ReleaseBoard:
      return QStringLiteral("Releasing board %1").arg(board);
  }
  return {};
}
