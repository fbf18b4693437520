#pragma once

#include <QString>
#include <memory>

#include "core/bus/adapters/AdapterLink.h"

class QSerialPort;

// A serial line to a USB adapter, set raw: 8 data bits, no parity, one stop bit, no flow control,
// at the given baud rate. Qt's serial port opens the device without waiting for a carrier, so a
// missing device, one that is not a terminal or one without permission fails at once.
class SerialLink : public AdapterLink {
 public:
  SerialLink(QString device, qint32 baud_rate);
  ~SerialLink() override;

  bool IsUp() override;
  Result<void> Open(int timeout_ms) override;
  Result<void> Write(const QByteArray& bytes, int timeout_ms) override;
  Result<QByteArray> Read(int timeout_ms) override;
  QString Where() const override;

 private:
  QString device_;
  qint32 baud_rate_;
  QByteArray unread_;  // what the peer sent before this call, unread
  std::unique_ptr<QSerialPort> port_;
};
