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

bool TcpLink::Open(int timeout_ms, QString* error) {
  if (!socket_) {
    socket_ = std::make_unique<QTcpSocket>();
    // An adapter on the bench network is reached directly, whatever proxy the session names.
    socket_->setProxy(QNetworkProxy::NoProxy);
  }
  socket_->abort();
  unread_.clear();
  socket_->connectToHost(host_, port_);
  if (!socket_->waitForConnected(timeout_ms)) {
    *error = socket_->error() == QAbstractSocket::SocketTimeoutError
                 ? QStringLiteral("no answer within %1 s").arg(timeout_ms / 1000.0)
                 : socket_->errorString();
    socket_->abort();
    return false;
  }
  // Each line is small and must leave at once, not wait to be merged with the next.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
  return true;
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

AdapterLink::WriteResult TcpLink::Write(const QByteArray& bytes, int timeout_ms, QString* error) {
  const QDeadlineTimer deadline(timeout_ms);
  unread_.clear();
  if (socket_->write(bytes) != bytes.size()) {
    *error = socket_->errorString();
    socket_->abort();
    return WriteResult::kBroken;
  }
  while (socket_->bytesToWrite() > 0) {
    if (socket_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) continue;
    const bool timed_out =
        deadline.hasExpired() || socket_->error() == QAbstractSocket::SocketTimeoutError;
    *error = timed_out ? QString() : socket_->errorString();
    socket_->abort();
    return timed_out ? WriteResult::kTimedOut : WriteResult::kBroken;
  }
  return WriteResult::kWritten;
}

AdapterLink::ReadResult TcpLink::Read(QByteArray* into, int timeout_ms, QString* error) {
  if (!unread_.isEmpty()) {
    into->append(std::exchange(unread_, QByteArray()));
    return ReadResult::kRead;
  }
  if (socket_->bytesAvailable() == 0 && !socket_->waitForReadyRead(timeout_ms)) {
    if (socket_->error() == QAbstractSocket::SocketTimeoutError) return ReadResult::kTimedOut;
    *error = socket_->errorString();
    socket_->abort();
    return ReadResult::kBroken;
  }
  into->append(socket_->readAll());
  return ReadResult::kRead;
}
