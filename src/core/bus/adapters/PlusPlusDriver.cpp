#include "core/bus/adapters/PlusPlusDriver.h"

#include <QThread>
#include <optional>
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
  // The system takes the bytes at once, whether or not the adapter ever reads them: only the
  // adapter's answer to the "++ver" that follows them shows that it took them. An adapter that
  // does not answer within the time-out fails the Send with TIMO and a note naming it.
  if (!LearnEndMark()) return;
  QByteArray lines;
  if (listener_ != address) lines += plus_plus::AddressLine(address);
  lines += plus_plus::DataLine(bytes);
  QByteArray chatter;
  if (!Ask(lines, &chatter)) return;
  listener_ = address;
  status_ = adapter_status::Done(true, static_cast<int>(bytes.size()) + 1);
}

void PlusPlusDriver::FindLstn(std::int16_t /*board*/, const std::vector<std::int16_t>& addresses,
                              std::vector<std::int16_t>& found, int limit) {
  found.clear();
  for (const std::int16_t address : addresses) {
    if (static_cast<int>(found.size()) >= limit) break;
    std::int16_t status_byte = 0;
    if (Poll(address, &status_byte)) {
      found.push_back(address);
    } else if (!plus_plus::IsReadTimeOut(status_) || !connection_.note().isEmpty()) {
      return;  // the adapter failed, not the address
    }
  }
  status_ = adapter_status::Done(true, static_cast<int>(found.size()));
}

void PlusPlusDriver::Receive(std::int16_t /*board*/, std::int16_t address, QByteArray& bytes,
                             int max_bytes, int /*termination*/) {
  bytes.clear();
  QByteArray lines;
  if (listener_ != address) lines += plus_plus::AddressLine(address);
  lines += plus_plus::ReadLine();
  QByteArray answer;
  if (!Ask(lines, &answer)) return;
  listener_ = address;
  if (answer.isEmpty()) {
    status_ = adapter_status::TimedOut();
    return;
  }
  bytes = answer.left(max_bytes);
  status_ = adapter_status::Received(static_cast<int>(bytes.size()));
}

void PlusPlusDriver::DevClear(std::int16_t /*board*/, std::int16_t address) {
  QByteArray lines;
  if (!Connect(&lines)) return;
  if (listener_ != address) lines += plus_plus::AddressLine(address);
  lines += plus_plus::ClearLine();
  if (!Transmit(lines)) return;
  listener_ = address;
  status_ = adapter_status::Done(true, 0);
}

void PlusPlusDriver::ReadStatusByte(std::int16_t /*board*/, std::int16_t address,
                                    std::int16_t& status_byte) {
  status_byte = 0;
  if (Poll(address, &status_byte)) status_ = adapter_status::Done(true, 1);
}

bool PlusPlusDriver::Poll(std::int16_t address, std::int16_t* status_byte) {
  QByteArray answer;
  if (!Ask(plus_plus::SerialPollLine(address), &answer)) return false;
  const std::optional<int> value = plus_plus::StatusByte(answer);
  if (!value) {
    status_ = adapter_status::TimedOut();
    return false;
  }
  *status_byte = static_cast<std::int16_t>(*value);
  return true;
}

bool PlusPlusDriver::Ask(const QByteArray& lines, QByteArray* answer) {
  if (!LearnEndMark()) return false;
  QByteArray setup;
  if (!Connect(&setup)) return false;
  if (!Transmit(setup + lines + plus_plus::VersionLine())) return false;
  const QByteArray& mark = end_mark_;
  if (!connection_.ReadUntil(
          [&mark](const QByteArray& read) {
            return read.endsWith(mark) ? read.size() - mark.size() : qsizetype{-1};
          },
          answer)) {
    status_ = connection_.failure();
    if (connection_.note().isEmpty()) {
      connection_.SetNote(QStringLiteral("%1, which did not finish the call within the time-out.")
                              .arg(connection_.Described()));
    }
    set_up_ = false;  // what the adapter still sends must not be taken for the next answer
    listener_ = -1;
    end_mark_.clear();
    return false;
  }
  return true;
}

bool PlusPlusDriver::LearnEndMark() {
  QByteArray lines;
  if (!Connect(&lines)) return false;
  if (!end_mark_.isEmpty()) return true;
  if (!Transmit(lines + plus_plus::VersionLine())) return false;
  QByteArray line;
  const bool read = connection_.ReadUntil(
      [](const QByteArray& bytes) {
        const qsizetype newline = bytes.indexOf('\n');
        return newline < 0 ? qsizetype{-1} : newline + 1;
      },
      &line);
  if (!read) {
    status_ = connection_.failure();
    if (connection_.note().isEmpty()) {
      connection_.SetNote(QStringLiteral("%1, which did not answer \"++ver\" within the time-out: "
                                         "is it a \"++\" adapter, and is it powered?")
                              .arg(connection_.Described()));
    }
    return false;
  }
  end_mark_ = line;
  return true;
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
    end_mark_.clear();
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
