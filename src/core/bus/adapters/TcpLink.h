#pragma once

#include <QString>
#include <memory>

#include "core/bus/adapters/AdapterLink.h"

class QTcpSocket;

// A TCP connection to a host name or address and a port, through Qt's blocking socket calls.
class TcpLink : public AdapterLink {
 public:
  TcpLink(QString host, quint16 port);
  ~TcpLink() override;

  bool IsUp() override;
  Result<void> Open(int timeout_ms) override;
  Result<void> Write(const QByteArray& bytes, int timeout_ms) override;
  Result<QByteArray> Read(int timeout_ms) override;
  QString Where() const override;

 private:
  QString host_;
  quint16 port_;
  QByteArray unread_;  // what the peer sent before this call, unread
  std::unique_ptr<QTcpSocket> socket_;
};
