#include "core/bus/adapters/ScpiSocketDriver.h"

#include <utility>

#include "core/bus/adapters/AdapterStatus.h"

ScpiSocketDriver::ScpiSocketDriver(int board, std::unique_ptr<AdapterLink> link, int timeout_ms)
    : connection_(board, QStringLiteral("LAN instrument"), std::move(link), timeout_ms) {}

ScpiSocketDriver::~ScpiSocketDriver() = default;

void ScpiSocketDriver::SendIFC(std::int16_t /*board*/) {
  connection_.ClearNote();
  status_ = adapter_status::Done(false, 0);
}

void ScpiSocketDriver::Send(std::int16_t /*board*/, std::int16_t /*address*/,
                            const QByteArray& bytes, int end_mode) {
  connection_.ClearNote();
  if (end_mode != kNLend) {
    status_ = adapter_status::BadArgument();
    return;
  }
  bool opened_now = false;
  if (!connection_.Open(&opened_now) || !connection_.Write(bytes + '\n')) {
    status_ = connection_.failure();
    return;
  }
  status_ = adapter_status::Done(false, static_cast<int>(bytes.size()) + 1);
}

void ScpiSocketDriver::ibonl(int /*unit*/, int /*value*/) {
  connection_.ClearNote();
  status_ = adapter_status::Done(false, 0);
}
