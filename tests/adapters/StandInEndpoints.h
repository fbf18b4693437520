#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class PlusPlusStandIn;
class QSocketNotifier;
class QTcpSocket;

// A stand-in's network side: a server on 127.0.0.1 that hands what it reads to a "++" adapter
// model and writes back its answers, or, with no model, a LAN instrument that keeps every byte and
// answers "*IDN?" with "Stand-in,LAN instrument,0,1.0" and a newline.
class StandInServer : public QObject {
 public:
  explicit StandInServer(PlusPlusStandIn* adapter);

  quint16 port() const { return server_.serverPort(); }
  int connections() const { return connections_; }
  const QByteArray& received() const { return received_; }
  // A server that accepts connections and never reads from them: what it is sent piles up in
  // the system's buffers until the sender can write no more.
  // From now on the adapter reads nothing, on the connections it has and on new ones: as one
  // that froze, or that never reads at all.
  void StopReading();
  // Closes every connection, as an adapter that restarts or a cable pulled does.
  void DropConnections();

 private:
  void Accept();
  void Read(QTcpSocket* socket);

  PlusPlusStandIn* adapter_;
  QTcpServer server_;
  QList<QTcpSocket*> sockets_;
  QByteArray received_;
  int connections_ = 0;
  bool reading_ = true;
};

// A stand-in's serial side: a pseudo-terminal whose other end a serial adapter's device stands
// for. The stand-in keeps that end open too, so that the terminal lives between the driver's
// opens.
class StandInTerminal : public QObject {
 public:
  explicit StandInTerminal(PlusPlusStandIn* adapter);
  ~StandInTerminal() override;

  QString device() const { return device_; }
  // Reads no more: the terminal's buffer fills and the driver's writes wait.
  void StopReading();

 private:
  void Read();

  PlusPlusStandIn* adapter_;
  int controller_fd_ = -1;
  int device_fd_ = -1;
  QString device_;
  QSocketNotifier* notifier_ = nullptr;
};
