/*
 * Puts the "++" adapter model behind the two ways a driver reaches a real one: a TCP server on the
 * loopback address and a pseudo-terminal. Each passes every chunk it reads to the model's Take,
 * which keeps a partial line between calls, and writes back whatever answer it returns. A server
 * without a model keeps the bytes and answers "*IDN?" itself. StopReading leaves bytes unread, so
 * the driver's writes back up; neither endpoint deletes the model.
 */
#include "StandInEndpoints.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpSocket>

#include "PlusPlusStandIn.h"

StandInServer::StandInServer(PlusPlusStandIn* adapter) : adapter_(adapter) {
  // Port 0 lets the system pick a free port, which port() then reports to the test.
  server_.listen(QHostAddress::LocalHost, 0);
  connect(&server_, &QTcpServer::newConnection, this, &StandInServer::Accept);
}

void StandInServer::Accept() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    ++connections_;
    sockets_ << socket;
    if (!reading_) {
      // Qt reads no further once this much is waiting, so the sender's bytes stay unread.
      socket->setReadBufferSize(1);
      // A small kernel receive buffer makes a large unread send fill it, and the sender block,
      // sooner.
      socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
      continue;
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
  }
}

void StandInServer::StopReading() {
  reading_ = false;
  for (QTcpSocket* socket : sockets_) {
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    socket->setReadBufferSize(1);
  }
}

void StandInServer::Read(QTcpSocket* socket) {
  const QByteArray bytes = socket->readAll();
  received_ += bytes;
  if (adapter_) {
    socket->write(adapter_->Take(bytes));
    return;
  }
  // A LAN instrument answers its identity query, and nothing else.
  if (bytes.contains("*IDN?\n")) socket->write("Stand-in,LAN instrument,0,1.0\n");
}

void StandInServer::DropConnections() {
  for (QTcpSocket* socket : sockets_) {
    // abort drops each connection at once, without sending what is pending; deleteLater frees the
    // socket from the event loop.
    socket->abort();
    socket->deleteLater();
  }
  sockets_.clear();
}

StandInTerminal::StandInTerminal(PlusPlusStandIn* adapter) : adapter_(adapter) {
  controller_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (controller_fd_ < 0 || grantpt(controller_fd_) != 0 || unlockpt(controller_fd_) != 0) return;
  device_ = QString::fromLocal8Bit(ptsname(controller_fd_));
  device_fd_ = ::open(ptsname(controller_fd_), O_RDWR | O_NOCTTY);
  termios settings{};
  tcgetattr(device_fd_, &settings);
  // Raw mode, so the terminal passes CR, LF and ESC unchanged and echoes nothing back to the
  // controller end.
  cfmakeraw(&settings);
  tcsetattr(device_fd_, TCSANOW, &settings);
  notifier_ = new QSocketNotifier(controller_fd_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &StandInTerminal::Read);
}

StandInTerminal::~StandInTerminal() {
  delete notifier_;
  if (device_fd_ >= 0) ::close(device_fd_);
  if (controller_fd_ >= 0) ::close(controller_fd_);
}

void StandInTerminal::StopReading() {
  if (notifier_) notifier_->setEnabled(false);
}

void StandInTerminal::Read() {
  char buffer[4096];
  const ssize_t n = ::read(controller_fd_, buffer, sizeof buffer);
  if (n <= 0) return;
  const QByteArray answer = adapter_->Take(QByteArray(buffer, n));
  if (!answer.isEmpty() && ::write(controller_fd_, answer.constData(), answer.size()) < 0) return;
}
