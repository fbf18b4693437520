#include "core/bus/adapters/TcpLink.h"

#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <utility>

TcpLink::TcpLink(QString host, quint16 port) : host_(std::move(host)), port_(port) {}

TcpLink::~TcpLink() = default;

QString TcpLink::Where() const {
  const bool ipv6_literal = host_.contains(QLatin1Char(':'));
  const QString host = ipv6_literal ? QStringLiteral("[%1]").arg(host_) : host_;
  return QStringLiteral("%1:%2").arg(host).arg(port_);
}

Result<void> TcpLink::Open(int timeout_ms) {
  if (!socket_) {
    socket_ = std::make_unique<QTcpSocket>();
    // An adapter on the bench network is reached directly, whatever proxy the session names.
    socket_->setProxy(QNetworkProxy::NoProxy);
  }
  socket_->abort();
  unread_.clear();
  socket_->connectToHost(host_, port_);
  if (!socket_->waitForConnected(timeout_ms)) {
    const QString why = socket_->error() == QAbstractSocket::SocketTimeoutError
                            ? QStringLiteral("no answer within %1 s").arg(timeout_ms / 1000.0)
                            : socket_->errorString();
    socket_->abort();
    return Fault(why, Failure::kBroken);
  }
  // Each line is small and must leave at once, not wait to be merged with the next.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  return {};
}

bool TcpLink::IsUp() {
  if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return false;
  // A peer that has closed the connection is only noticed when the socket looks at it.
  socket_->waitForReadyRead(0);
  if (socket_->state() != QAbstractSocket::ConnectedState) {
    socket_->abort();
    return false;
  }
  // Kept for a read that follows without a write (a LAN instrument's answer to the last Send);
  // the next write drops it, as a new exchange makes it chatter of no use to the station.
  unread_ += socket_->readAll();
  return true;
}

Result<void> TcpLink::Write(const QByteArray& bytes, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  unread_.clear();
  if (socket_->write(bytes) != bytes.size()) {
    const QString why = socket_->errorString();
    socket_->abort();
    return Fault(why, Failure::kBroken);
  }
  while (socket_->bytesToWrite() > 0) {
    if (socket_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) continue;
    const bool timed_out =
        deadline.hasExpired() || socket_->error() == QAbstractSocket::SocketTimeoutError;
    const QString why = timed_out ? QString() : socket_->errorString();
    socket_->abort();
    return Fault(why, timed_out ? Failure::kTimedOut : Failure::kBroken);
  }
  return {};
}

Result<QByteArray> TcpLink::Read(int timeout_ms) {
  if (!unread_.isEmpty()) return std::exchange(unread_, QByteArray());
  if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(timeout_ms)) {
    if (socket_->error() == QAbstractSocket::SocketTimeoutError) {
      return Fault(QString(), Failure::kTimedOut);
    }
    const QString why = socket_->errorString();
    socket_->abort();
    return Fault(why, Failure::kBroken);
  }
  return socket_->readAll();
}
