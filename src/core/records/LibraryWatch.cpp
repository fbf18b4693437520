#include "core/records/LibraryWatch.h"

#include <libpq-fe.h>

#include <QList>
#include <QSocketNotifier>

#include "core/records/LibrarySchema.h"
#include "core/records/PgConnection.h"
#include "core/records/StoreError.h"

LibraryWatch::LibraryWatch(const QString& location, QObject* parent)
    : QObject(parent), location_(location) {
  connection_ = std::make_unique<PgConnection>(location_, true);
  Listen();
}

LibraryWatch::~LibraryWatch() = default;

bool LibraryWatch::IsUp() const { return notifier_ != nullptr; }

void LibraryWatch::Listen() {
  connection_->Exec(R"(LISTEN "Commands")");
  notifier_ =
      std::make_unique<QSocketNotifier>(PQsocket(connection_->Handle()), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &LibraryWatch::ReadNotifications);
}

bool LibraryWatch::Reconnect() {
  if (IsUp()) return true;
  try {
    connection_->EnsureUp();
    Listen();
  } catch (const StoreError&) {
    return false;
  }
  return true;
}

void LibraryWatch::ReadNotifications() {
  PGconn* conn = connection_->Handle();
  // Changes in one burst from one session are reported once.
  QList<int> sessions;
  if (PQconsumeInput(conn) != 0) {
    while (PGnotify* notify = PQnotifies(conn)) {
      if (!sessions.contains(notify->be_pid)) sessions.append(notify->be_pid);
      PQfreemem(notify);
    }
  }
  if (PQstatus(conn) != CONNECTION_OK || PQsocket(conn) < 0) {
    const QString reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // The notifier goes before the socket it watches can be closed by a reconnect.
    notifier_.reset();
    emit Lost(reason);
    return;
  }
  for (const int session : sessions) emit Changed(session);
}
