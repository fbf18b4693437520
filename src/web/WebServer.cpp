#include "web/WebServer.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <algorithm>

#include "web/StoreWatch.h"
#include "web/WebPages.h"
#include "web/WebStore.h"

namespace {

using Status = QHttpServerResponder::StatusCode;

// The pages load only the program's own script and style sheet, and talk only to the program.
constexpr const char* kContentSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
    "img-src 'self'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kJson = "application/json; charset=utf-8";

constexpr const char* kRequestTimer = "quarvel_request_timer";
constexpr const char* kRequestBytes = "quarvel_request_bytes";

constexpr int kMaxLoadsAsked = 100000;
constexpr int kDefaultLoadsAsked = 1000;

QJsonObject TestJson(const CommandRecord& test) {
  QJsonObject object;
  for (int i = 0; i < change_history::kFieldCount; ++i)
    object.insert(QLatin1String(kCommandRecordFields[i]), change_history::Field(test, i));
  return object;
}

QJsonObject LoadJson(const load_records::LoadRecord& load) {
  QJsonObject object;
  object.insert(QStringLiteral("LoadID"), load.load_id);
  object.insert(QStringLiteral("LoadedAt"), load.loaded_at);
  object.insert(QStringLiteral("Host"), load.host);
  object.insert(QStringLiteral("StationFolder"), load.station_folder);
  object.insert(QStringLiteral("UserName"), load.user_name);
  object.insert(QStringLiteral("AccessMode"), load.access_mode);
  object.insert(QStringLiteral("CmdID"), load.cmd_id);
  object.insert(QStringLiteral("Slot"), load.slot == 0 ? QJsonValue() : QJsonValue(load.slot));
  object.insert(QStringLiteral("Board"), load.board);
  object.insert(QStringLiteral("Address"), load.address);
  object.insert(QStringLiteral("CardInstalled"), load.card_installed ? 1 : 0);
  object.insert(QStringLiteral("Outcome"), load.outcome);
  object.insert(QStringLiteral("Reports"), load.reports);
  object.insert(QStringLiteral("Micros"), load.micros);
  return object;
}

QJsonObject ChangeJson(const change_history::Entry& entry) {
  QJsonObject object;
  object.insert(QStringLiteral("ChangeID"), entry.change_id);
  object.insert(QStringLiteral("ChangedAt"), entry.changed_at);
  object.insert(QStringLiteral("Host"), entry.host);
  object.insert(QStringLiteral("UserName"), entry.user_name);
  object.insert(QStringLiteral("Action"), entry.action);
  object.insert(QStringLiteral("Via"), entry.via);
  object.insert(QStringLiteral("CmdID"), entry.cmd_id);
  object.insert(QStringLiteral("ChangedFields"), QJsonArray::fromStringList(entry.changed_fields));
  object.insert(QStringLiteral("Before"),
                entry.old_values ? QJsonValue(TestJson(*entry.old_values)) : QJsonValue());
  object.insert(QStringLiteral("After"),
                entry.new_values ? QJsonValue(TestJson(*entry.new_values)) : QJsonValue());
  object.insert(QStringLiteral("Note"), entry.note);
  return object;
}

QByteArray Json(const QJsonValue& value) {
  return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                         : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

QByteArray JsonError(const QString& message) {
  return Json(QJsonObject{{QStringLiteral("error"), message}});
}

QByteArray Asset(const QString& name) {
  QFile file(QStringLiteral(":/web/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QTimer* RequestTimer(QTcpSocket* socket) {
  return socket->property(kRequestTimer).value<QTimer*>();
}

}  // namespace

// The script and style sheet are compiled into the library, whose resources are not registered
// by themselves.
static void InitAssets() { Q_INIT_RESOURCE(web); }

void WebServer::Respond(const QHttpServerRequest& request, QTcpSocket* socket, Status status,
                        const QByteArray& type, const QByteArray& body, bool head,
                        const QByteArray& allow) {
  QHttpServerResponder responder = makeResponder(request, socket);
  responder.writeStatusLine(status);
  responder.writeHeader("Content-Type", type);
  responder.writeHeader("Content-Length", QByteArray::number(body.size()));
  responder.writeHeader("Content-Security-Policy", kContentSecurityPolicy);
  responder.writeHeader("X-Content-Type-Options", "nosniff");
  responder.writeHeader("Referrer-Policy", "no-referrer");
  responder.writeHeader("Cache-Control", "no-store");
  if (!allow.isEmpty()) responder.writeHeader("Allow", allow);
  responder.writeBody(head ? QByteArray() : body);
}

// Accepts connections up to the limit and gives each a deadline for its request and a cap on its
// size, before the HTTP server reads from it.
class WebServer::GuardedServer : public QTcpServer {
 public:
  GuardedServer(const Limits& limits, QObject* parent) : QTcpServer(parent), limits_(limits) {}

 protected:
  void incomingConnection(qintptr handle) override {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle) || open_ >= limits_.connections) {
      socket->abort();
      socket->deleteLater();
      return;
    }
    ++open_;
    connect(socket, &QObject::destroyed, this, [this] { --open_; });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, &QTcpSocket::abort);
    timer->start(limits_.request_ms);
    socket->setProperty(kRequestTimer, QVariant::fromValue(timer));
    socket->setProperty(kRequestBytes, qint64{0});
    connect(socket, &QTcpSocket::readyRead, socket, [socket, max = limits_.request_bytes] {
      const qint64 bytes = socket->property(kRequestBytes).toLongLong() + socket->bytesAvailable();
      socket->setProperty(kRequestBytes, bytes);
      if (bytes > max) socket->abort();
    });
    addPendingConnection(socket);
  }

 private:
  Limits limits_;
  int open_ = 0;
};

WebServer::WebServer(WebStore& store, Limits limits, QObject* parent)
    : QAbstractHttpServer(parent),
      store_(store),
      limits_(limits),
      watch_(new StoreWatch(store, this)) {
  InitAssets();
  connect(watch_, &StoreWatch::Changed, this, [this](const QString& what) {
    Broadcast("event: change\ndata: " + what.toUtf8() + "\n\n");
  });
  connect(&keep_alive_, &QTimer::timeout, this, [this] { Broadcast(": alive\n\n"); });
  keep_alive_.start(kKeepAliveMs);
}

WebServer::~WebServer() = default;

Result<quint16> WebServer::Listen(const QHostAddress& address, quint16 port) {
  auto* server = new GuardedServer(limits_, this);
  if (!server->listen(address, port)) {
    return Fault{QStringLiteral("Cannot listen on %1 port %2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(server->errorString())};
  }
  bind(server);
  return server->serverPort();
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
  socket->setProperty(kRequestBytes, qint64{0});
  if (QTimer* timer = RequestTimer(socket)) timer->start(limits_.request_ms);
  const auto method = request.method();
  if (method != QHttpServerRequest::Method::Get && method != QHttpServerRequest::Method::Head) {
    Respond(request, socket, Status::MethodNotAllowed, "text/plain; charset=utf-8",
            "Only GET and HEAD: this view never changes the store.\n", false, "GET, HEAD");
    return true;
  }
  Route(request, socket, method == QHttpServerRequest::Method::Head);
  return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
  Respond(request, socket, Status::NotFound, kHtml,
          web_pages::NotFound(QStringLiteral("No page here.")), false);
}

void WebServer::Route(const QHttpServerRequest& request, QTcpSocket* socket, bool head) {
  const QString path = request.url().path(QUrl::FullyEncoded);
  const QUrlQuery query(request.url());
  const auto param = [&query](const char* name) {
    return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
  };
  const auto html = [&](const QByteArray& page) {
    Respond(request, socket, Status::Ok, kHtml, page, head);
  };
  const auto json = [&](const QByteArray& body) {
    Respond(request, socket, Status::Ok, kJson, body, head);
  };
  const auto failed = [&](const QString& message, bool as_json) {
    Respond(request, socket, Status::ServiceUnavailable, as_json ? kJson : kHtml,
            as_json ? JsonError(message) : web_pages::Failure(message), head);
  };
  const bool api = path.startsWith(QLatin1String("/api/"));
  const QString rest = api ? path.mid(4) : path;
  const QString tests_prefix = QStringLiteral("/tests/");

  if (!api && path == QLatin1String("/static/app.js")) {
    Respond(request, socket, Status::Ok, "text/javascript; charset=utf-8",
            Asset(QStringLiteral("app.js")), head);
  } else if (!api && path == QLatin1String("/static/style.css")) {
    Respond(request, socket, Status::Ok, "text/css; charset=utf-8",
            Asset(QStringLiteral("style.css")), head);
  } else if (!api && path == QLatin1String("/events")) {
    OpenStream(request, socket, head);
  } else if (!api && path == QLatin1String("/")) {
    load_records::Query recent;
    recent.newest = web_pages::kFloorLoads;
    const auto loads = store_.Loads(recent);
    const auto count = store_.TestCount();
    const auto changes = store_.History(std::nullopt, web_pages::kLastChanges);
    if (!loads) return failed(loads.Error(), false);
    if (!count) return failed(count.Error(), false);
    if (!changes) return failed(changes.Error(), false);
    html(web_pages::Floor(*loads, *count, *changes, QDateTime::currentDateTimeUtc().date()));
  } else if (rest == QLatin1String("/tests")) {
    const auto tests = store_.Tests(api ? 0 : web_pages::kFirstTests);
    if (!tests) return failed(tests.Error(), api);
    if (api) {
      QJsonArray array;
      for (const CommandRecord& test : *tests) array.append(TestJson(test));
      return json(Json(array));
    }
    const auto count = store_.TestCount();
    if (!count) return failed(count.Error(), false);
    html(web_pages::Tests(*tests, *count));
  } else if (rest.startsWith(tests_prefix) &&
             !rest.mid(tests_prefix.size()).contains(QLatin1Char('/'))) {
    const QString id = QUrl::fromPercentEncoding(rest.mid(tests_prefix.size()).toUtf8());
    const auto test = store_.Test(id);
    if (!test) return failed(test.Error(), api);
    if (!*test) {
      const QString missing = QStringLiteral("There is no test %1.").arg(id);
      return Respond(request, socket, Status::NotFound, api ? kJson : kHtml,
                     api ? JsonError(missing) : web_pages::NotFound(missing), head);
    }
    const auto history = store_.History(id, 0);
    if (!history) return failed(history.Error(), api);
    if (!api) return html(web_pages::Test(**test, *history));
    QJsonArray changes;
    for (const auto& entry : *history) changes.append(ChangeJson(entry));
    json(Json(QJsonObject{{QStringLiteral("test"), TestJson(**test)},
                          {QStringLiteral("history"), changes}}));
  } else if (rest == QLatin1String("/loads")) {
    load_records::Query asked;
    const QString since = param("since");
    asked.since = since.isEmpty() ? QString() : load_records::SinceText(since);
    if (!since.isEmpty() && asked.since.isEmpty()) {
      return Respond(request, socket, Status::BadRequest, kJson,
                     JsonError(QStringLiteral("since is not a date or a date and time.")), head);
    }
    asked.after_id = param("after").toLongLong();
    const int limit = param("limit").toInt();
    asked.newest = api ? std::clamp(limit > 0 ? limit : kDefaultLoadsAsked, 1, kMaxLoadsAsked)
                       : web_pages::kLatestLoads;
    const web_pages::LoadFilter filter{param("station"), param("test"), param("outcome")};
    const auto loads = store_.Loads(asked);
    if (!loads) return failed(loads.Error(), api);
    if (api) {
      QJsonArray array;
      for (const auto& load : *loads) {
        if (filter.Matches(load)) array.append(LoadJson(load));
      }
      return json(Json(array));
    }
    QList<load_records::LoadRecord> newest_first(loads->crbegin(), loads->crend());
    html(web_pages::Loads(newest_first, filter));
  } else {
    Respond(request, socket, Status::NotFound, api ? kJson : kHtml,
            api ? JsonError(QStringLiteral("No such resource."))
                : web_pages::NotFound(QStringLiteral("No page here.")),
            head);
  }
}

void WebServer::OpenStream(const QHttpServerRequest& request, QTcpSocket* socket, bool head) {
  streams_.removeAll(nullptr);
  if (head || streams_.size() >= limits_.streams) {
    Respond(request, socket, head ? Status::Ok : Status::ServiceUnavailable,
            "text/event-stream; charset=utf-8", {}, head);
    return;
  }
  // The stream has no length: it lasts until either side closes it.
  QHttpServerResponder responder = makeResponder(request, socket);
  responder.writeStatusLine(Status::Ok);
  responder.writeHeader("Content-Type", "text/event-stream; charset=utf-8");
  responder.writeHeader("Cache-Control", "no-store");
  responder.writeHeader("Content-Security-Policy", kContentSecurityPolicy);
  responder.writeHeader("X-Content-Type-Options", "nosniff");
  responder.writeHeader("Connection", "close");
  // A lost page comes back within a second.
  responder.writeBody("retry: 1000\nevent: hello\ndata: \n\n");
  if (QTimer* timer = RequestTimer(socket)) timer->stop();
  streams_.append(socket);
}

void WebServer::Broadcast(const QByteArray& event) {
  streams_.removeAll(nullptr);
  for (const QPointer<QTcpSocket>& socket : std::as_const(streams_)) {
    socket->write(event);
    socket->flush();
  }
}
