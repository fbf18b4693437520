#include "core/bus/TracedDriver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <functional>
#include <utility>

#include "core/bus/GpibTrace.h"

namespace {

// Times a call and writes its row once it has returned.
// `complete` adds to the row what only the call's return gives.
template <typename Call>
void Traced(GpibTrace& trace, GpibTrace::Row row, const GpibDriver& driver, Call call,
            const std::function<void(GpibTrace::Row&)>& complete = {}) {
  row.start = QDateTime::currentDateTime();
  QElapsedTimer timer;
  timer.start();
  call();
  row.micros = timer.nsecsElapsed() / 1000;
  row.status = driver.Status();
  if (complete) complete(row);
  trace.Append(row);
}

}  // namespace

TracedDriver::TracedDriver(std::unique_ptr<GpibDriver> driver, QString kind, GpibTrace& trace)
    : driver_(std::move(driver)), kind_(std::move(kind)), trace_(trace) {}

void TracedDriver::SendIFC(std::int16_t board) {
  GpibTrace::Row row;
  row.board = board;
  row.kind = kind_;
  row.call = QStringLiteral("SendIFC");
  Traced(trace_, std::move(row), *driver_, [&] { driver_->SendIFC(board); });
}

void TracedDriver::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                        int end_mode) {
  GpibTrace::Row row;
  row.board = board;
  row.kind = kind_;
  row.call = QStringLiteral("Send");
  row.address = address;
  row.bytes = bytes;
  Traced(trace_, std::move(row), *driver_, [&] { driver_->Send(board, address, bytes, end_mode); });
}

GpibTrace::Row TracedDriver::NewRow(int board, const char* call) const {
  GpibTrace::Row row;
  row.board = board;
  row.kind = kind_;
  row.call = QString::fromLatin1(call);
  return row;
}

void TracedDriver::FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                            std::vector<std::int16_t>& found, int limit) {
  Traced(trace_, NewRow(board, "FindLstn"), *driver_,
         [&] { driver_->FindLstn(board, addresses, found, limit); });
}

void TracedDriver::Receive(std::int16_t board, std::int16_t address, QByteArray& bytes,
                           int max_bytes, int termination) {
  GpibTrace::Row row = NewRow(board, "Receive");
  row.address = address;
  // The row is written once the call has returned, so it holds the bytes received.
  Traced(
      trace_, std::move(row), *driver_,
      [&] { driver_->Receive(board, address, bytes, max_bytes, termination); },
      [&](GpibTrace::Row& done) { done.bytes = bytes; });
}

void TracedDriver::DevClear(std::int16_t board, std::int16_t address) {
  GpibTrace::Row row = NewRow(board, "DevClear");
  row.address = address;
  Traced(trace_, std::move(row), *driver_, [&] { driver_->DevClear(board, address); });
}

void TracedDriver::ReadStatusByte(std::int16_t board, std::int16_t address,
                                  std::int16_t& status_byte) {
  GpibTrace::Row row = NewRow(board, "ReadStatusByte");
  row.address = address;
  Traced(trace_, std::move(row), *driver_,
         [&] { driver_->ReadStatusByte(board, address, status_byte); });
}

void TracedDriver::ibonl(int unit, int value) {
  GpibTrace::Row row;
  row.board = unit;
  row.kind = kind_;
  row.call = QStringLiteral("ibonl");
  Traced(trace_, std::move(row), *driver_, [&] { driver_->ibonl(unit, value); });
}
