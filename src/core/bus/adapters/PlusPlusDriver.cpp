#include "core/bus/adapters/PlusPlusDriver.h"

#include <QThread>
#include <utility>

#include "core/bus/adapters/AdapterStatus.h"
#include "core/bus/adapters/PlusPlusHost.h"

PlusPlusDriver::PlusPlusDriver(int board, PlusPlusAdapter adapter,
                               std::unique_ptr<AdapterLink> link, int timeout_ms)
    : adapter_(std::move(adapter)),
      connection_(board, adapter_.name, std::move(link), timeout_ms) {}

PlusPlusDriver::~PlusPlusDriver() = default;

void PlusPlusDriver::MarkSetupNotDone() {
  set_up_ = false;
  listener_ = -1;
}

void PlusPlusDriver::SendIFC(std::int16_t /*board*/) {
  QByteArray lines;
  if (!Connect(&lines)) return;
  lines += plus_plus::InterfaceClearLine();
  if (!Transmit(lines)) return;
  status_ = adapter_status::Done(true, 0);
}

void PlusPlusDriver::Send(std::int16_t /*board*/, std::int16_t address, const QByteArray& bytes,
                          int end_mode) {
  // The host protocol can end a message only one way once set up; the station sends no other.
  if (end_mode != kNLend) {
    status_ = adapter_status::BadArgument();
    return;
  }
  QByteArray lines;
  if (!Connect(&lines)) return;
  if (listener_ != address) lines += plus_plus::AddressLine(address);
  lines += plus_plus::DataLine(bytes);
  if (!Transmit(lines)) return;
  listener_ = address;
  status_ = adapter_status::Done(true, static_cast<int>(bytes.size()) + 1);
}

void PlusPlusDriver::ibonl(int /*unit*/, int /*value*/) {
  connection_.ClearNote();
  status_ = adapter_status::Done(true, 0);
}

bool PlusPlusDriver::Connect(QByteArray* lines) {
  connection_.ClearNote();
  bool opened_now = false;
  if (!connection_.Open(&opened_now)) {
    status_ = connection_.failure();
    return false;
  }
  if (opened_now) {
    if (adapter_.start_ms > 0) QThread::msleep(static_cast<unsigned long>(adapter_.start_ms));
    set_up_ = false;
    listener_ = -1;
  }
  if (!set_up_) *lines = plus_plus::Setup(adapter_.stop_saving);
  return true;
}

bool PlusPlusDriver::Transmit(const QByteArray& lines) {
  if (!connection_.Write(lines)) {
    // The link is closed; the next call opens it afresh and sets the adapter up again.
    status_ = connection_.failure();
    set_up_ = false;
    listener_ = -1;
    return false;
  }
  set_up_ = true;
  return true;
}
