#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QHttpServerResponder>
#include <QList>
#include <QPointer>
#include <QTimer>

#include "core/common/Result.h"

class QTcpSocket;
class StoreWatch;
class WebStore;

// What the web view allows each client.
struct WebServerLimits {
  int connections = 128;         // open at once; more are closed at once
  int streams = 64;              // of them, change streams
  int request_ms = 10000;        // from connecting (or the last answer) to a whole request
  qint64 request_bytes = 16384;  // a request line and headers; no request needs a body
};

// The read-only web view over one store: the pages, their JSON, the program's own script and
// style sheet, and a stream of change events (Server-Sent Events) that keeps open pages current.
// GET and HEAD only; everything else is refused. Each client is held to limits so that a slow or
// hostile one cannot stall the others: a number of connections, a time to send its request in,
// and a size of request.
class WebServer : public QAbstractHttpServer {
  Q_OBJECT
 public:
  using Limits = WebServerLimits;
  static constexpr int kKeepAliveMs = 15000;  // a comment on every stream, to find dead ones

  explicit WebServer(WebStore& store, Limits limits = {}, QObject* parent = nullptr);
  ~WebServer() override;

  // Listens on the address; port 0 takes a free one. Returns the port.
  Result<quint16> Listen(const QHostAddress& address, quint16 port);

 protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

 private:
  class GuardedServer;

  static void Respond(const QHttpServerRequest& request, QTcpSocket* socket,
                      QHttpServerResponder::StatusCode status, const QByteArray& type,
                      const QByteArray& body, bool head, const QByteArray& allow = {});
  void Route(const QHttpServerRequest& request, QTcpSocket* socket, bool head);
  void OpenStream(const QHttpServerRequest& request, QTcpSocket* socket, bool head);
  void Broadcast(const QByteArray& event);

  WebStore& store_;
  Limits limits_;
  StoreWatch* watch_;
  QList<QPointer<QTcpSocket>> streams_;
  QTimer keep_alive_;
};
