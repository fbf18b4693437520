#include "core/bus/adapters/SerialLink.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <utility>

namespace {

// What an operator can do about the usual failures to open an adapter's port.
QString Hint(QSerialPort::SerialPortError error) {
  switch (error) {
    case QSerialPort::DeviceNotFoundError:
      return QStringLiteral(
          " (is the adapter plugged in? ls -l /dev/serial/by-id/ lists the "
          "serial devices there are)");
    case QSerialPort::PermissionError:
      return QStringLiteral(
          " (another program may have it open, or the station's user may "
          "need to join the dialout group)");
    default:
      return {};
  }
}

}  // namespace

SerialLink::SerialLink(QString device, qint32 baud_rate)
    : device_(std::move(device)), baud_rate_(baud_rate) {}

SerialLink::~SerialLink() = default;

QString SerialLink::Where() const { return device_; }

Result<void> SerialLink::Open(int /*timeout_ms*/) {
  if (!port_) {
    port_ = std::make_unique<QSerialPort>();
    port_->setPortName(device_);  // a full path, /dev/serial/by-id/... included, is used as is
  }
  port_->close();
  port_->clearError();
  unread_.clear();
  if (!port_->open(QIODevice::ReadWrite)) {
    return Fault(port_->errorString() + Hint(port_->error()), Failure::kBroken);
  }
  const bool set = port_->setBaudRate(baud_rate_) && port_->setDataBits(QSerialPort::Data8) &&
                   port_->setParity(QSerialPort::NoParity) &&
                   port_->setStopBits(QSerialPort::OneStop) &&
                   port_->setFlowControl(QSerialPort::NoFlowControl);
  if (!set) {
    const QString why = port_->errorString();
    port_->close();
    return Fault(why, Failure::kBroken);
  }
  port_->clear(QSerialPort::Input);
  return {};
}

bool SerialLink::IsUp() {
  if (!port_ || !port_->isOpen()) return false;
  // A USB adapter unplugged since the last call shows as a resource error once the port is
  // looked at; its device is opened afresh.
  port_->waitForReadyRead(0);
  if (port_->error() == QSerialPort::ResourceError) {
    port_->close();
    return false;
  }
  port_->clearError();
  // Kept for a read that follows without a write; the next write drops it as chatter.
  unread_ += port_->readAll();
  return true;
}

Result<void> SerialLink::Write(const QByteArray& bytes, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  unread_.clear();
  if (port_->write(bytes) != bytes.size()) {
    const QString why = port_->errorString();
    port_->close();
    return Fault(why, Failure::kBroken);
  }
  while (port_->bytesToWrite() > 0) {
    if (port_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) continue;
    const bool timed_out = deadline.hasExpired() || port_->error() == QSerialPort::TimeoutError;
    const QString why = timed_out ? QString() : port_->errorString();
    // What the adapter has not taken is dropped, not left to run into the next connection's
    // first line.
    port_->clear(QSerialPort::Output);
    port_->close();
    return Fault(why, timed_out ? Failure::kTimedOut : Failure::kBroken);
  }
  return {};
}

Result<QByteArray> SerialLink::Read(int timeout_ms) {
  if (!unread_.isEmpty()) return std::exchange(unread_, QByteArray());
  if (port_->bytesAvailable() == 0 && !port_->waitForReadyRead(timeout_ms)) {
    if (port_->error() == QSerialPort::TimeoutError) return Fault(QString(), Failure::kTimedOut);
    const QString why = port_->errorString();
    port_->close();
    return Fault(why, Failure::kBroken);
  }
  return port_->readAll();
}
