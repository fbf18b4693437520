/*
 * Drives a LAN instrument over an AdapterConnection as if it were a GPIB board. Each call leaves
 * its outcome in status_, which Status() returns, and SetupFailure() returns the connection's
 * note. Every call except DevClear and ReadStatusByte clears that note first. Send and Receive
 * open the link when it is down before using it. Send writes the bytes with a newline and Receive
 * reads up to the first newline. The calls a raw socket cannot carry leave a not-capable status
 * and a note naming what to send instead.
 */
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
  // Only kNLend is accepted, because the newline appended below is the only message end this
  // driver writes; any other mode fails with a bad-argument status and nothing is written.
  if (end_mode != kNLend) {
    status_ = adapter_status::BadArgument();
    return;
  }
  bool opened_now = false;
  // If either the open or the write fails, the connection's failure status is kept; whether the
  // link was opened just now is not used here.
  if (!connection_.Open(&opened_now) || !connection_.Write(bytes + '\n')) {
    status_ = connection_.failure();
    return;
  }
  // The count includes the appended newline, so "*IDN?" reports 6 bytes.
  status_ = adapter_status::Done(false, static_cast<int>(bytes.size()) + 1);
}

bool ScpiSocketDriver::Connected() {
  connection_.ClearNote();
  bool opened_now = false;
  if (connection_.Open(&opened_now)) return true;
  status_ = connection_.failure();
  return false;
}

void ScpiSocketDriver::FindLstn(std::int16_t /*board*/, const std::vector<std::int16_t>& addresses,
                                std::vector<std::int16_t>& found, int limit) {
  found.clear();
  if (!Connected()) return;
  // Any address reaches the instrument, so the first one asked is reported as found: {3, 5, 7}
  // with limit 2 gives {3}. Nothing is found when the list is empty or limit is 0.
  if (!addresses.empty() && limit > 0) found.push_back(addresses.front());
  status_ = adapter_status::Done(false, static_cast<int>(found.size()));
}

void ScpiSocketDriver::Receive(std::int16_t /*board*/, std::int16_t /*address*/, QByteArray& bytes,
                               int max_bytes, int /*termination*/) {
  bytes.clear();
  if (!Connected()) return;
  QByteArray answer;
  // The predicate returns -1 while no LF has come, otherwise the length up to and including the
  // first LF: for "1.23\nX" it returns 5.
  const bool read = connection_.ReadUntil(
      [](const QByteArray& read_so_far) {
        const qsizetype newline = read_so_far.indexOf('\n');
        return newline < 0 ? qsizetype{-1} : newline + 1;
      },
      &answer);
  if (!read) {
    status_ = connection_.failure();
    return;
  }
  // The answer is cut to max_bytes, so the newline is kept only when it fits.
  bytes = answer.left(max_bytes);
  status_ = adapter_status::Received(static_cast<int>(bytes.size()));
}

void ScpiSocketDriver::DevClear(std::int16_t /*board*/, std::int16_t /*address*/) {
  NotOnASocket(QStringLiteral("device clear"), QStringLiteral("send it *CLS to clear its status"));
}

void ScpiSocketDriver::ReadStatusByte(std::int16_t /*board*/, std::int16_t /*address*/,
                                      std::int16_t& status_byte) {
  // The status byte is zeroed so the caller sees a defined value even though the call fails.
  status_byte = 0;
  NotOnASocket(QStringLiteral("serial poll"),
               QStringLiteral("query *STB? to read its status byte"));
}

void ScpiSocketDriver::NotOnASocket(const QString& call, const QString& instead) {
  status_ = adapter_status::NotCapable();
  // The note names the connection as Described() gives it, then the missing call and what to send
  // instead.
  connection_.SetNote(QStringLiteral("%1, whose raw SCPI socket has no %2: %3.")
                          .arg(connection_.Described(), call, instead));
}

// Going online or offline needs nothing on a socket, so this only clears the note and reports
// success.
void ScpiSocketDriver::ibonl(int /*unit*/, int /*value*/) {
  connection_.ClearNote();
  status_ = adapter_status::Done(false, 0);
}
