#include "core/bus/TracedDriver.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <utility>

#include "core/bus/GpibTrace.h"

namespace {

// Times a call and writes its row once it has returned.
template <typename Call>
void Traced(GpibTrace& trace, GpibTrace::Row row, const GpibDriver& driver, Call call) {
  row.start = QDateTime::currentDateTime();
  QElapsedTimer timer;
  timer.start();
  call();
  row.micros = timer.nsecsElapsed() / 1000;
  row.status = driver.Status();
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

void TracedDriver::ibonl(int unit, int value) {
  GpibTrace::Row row;
  row.board = unit;
  row.kind = kind_;
  row.call = QStringLiteral("ibonl");
  Traced(trace_, std::move(row), *driver_, [&] { driver_->ibonl(unit, value); });
}
