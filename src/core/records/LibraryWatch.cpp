/*
 * Listens for server notifications on a connection of its own and turns them into Qt signals. Open
 * connects, Listen issues a LISTEN for each channel and then sets a socket notifier on the
 * connection's socket, which calls ReadNotifications whenever data arrives. ReadNotifications
 * drains every queued notification, reads those on the tests' channel as LibraryChange, and emits
 * Changed once and Notified once per distinct channel. If the connection is found broken, it drops
 * the notifier and emits Lost instead. IsUp means only that a notifier exists, so Reconnect does
 * work only after a loss.
 */
#include "core/records/LibraryWatch.h"

#include <libpq-fe.h>

#include <QSocketNotifier>

#include "core/records/LibrarySchema.h"
#include "core/records/database/PgConnection.h"

LibraryWatch::LibraryWatch(std::unique_ptr<PgConnection> connection, QStringList channels)
    : connection_(std::move(connection)), channels_(std::move(channels)) {}

Result<std::unique_ptr<LibraryWatch>> LibraryWatch::Open(const QString& location) {
  return Open(location, {QString::fromLatin1(library_schema::kChannel)});
}

Result<std::unique_ptr<LibraryWatch>> LibraryWatch::Open(const QString& location,
                                                         const QStringList& channels) {
  ASSIGN_OR_RETURN(auto connection, PgConnection::Open(location, true));
  std::unique_ptr<LibraryWatch> watch(new LibraryWatch(std::move(connection), channels));
  // On failure the new watch, and with it its connection, is destroyed as the error returns.
  RETURN_IF_FAILED(watch->Listen());
  return watch;
}

LibraryWatch::~LibraryWatch() = default;

bool LibraryWatch::IsUp() const { return notifier_ != nullptr; }

Result<void> LibraryWatch::Listen() {
  for (const QString& channel : channels_) {
    // A channel is one of the station's own names, never a user's text.
    const QByteArray listen = "LISTEN \"" + channel.toUtf8() + '"';
    RETURN_IF_FAILED(connection_->Exec(listen.constData()));
  }
  // The notifier is made only after every LISTEN succeeded.
  notifier_ =
      std::make_unique<QSocketNotifier>(PQsocket(connection_->Handle()), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, &LibraryWatch::ReadNotifications);
  return {};
}

bool LibraryWatch::Reconnect() {
  if (IsUp()) return true;
  return connection_->EnsureUp() && Listen();
}

void LibraryWatch::ReadNotifications() {
  PGconn* conn = connection_->Handle();
  QList<LibraryChange> changes;
  QStringList channels;
  // When PQconsumeInput fails (returns 0), nothing is read and the status check below reports the
  // loss.
  if (PQconsumeInput(conn) != 0) {
    while (PGnotify* notify = PQnotifies(conn)) {
      const QString channel = QString::fromUtf8(notify->relname);
      // Each distinct channel is kept once, in first-seen order: three notifications on "Commands"
      // and one on another channel give two Notified signals.
      if (!channels.contains(channel)) channels.append(channel);
      if (channel == QLatin1String(library_schema::kChannel)) {
        changes.append(ReadLibraryChange(QByteArray(notify->extra), notify->be_pid));
      }
      PQfreemem(notify);
    }
  }
  // Changes drained in this same burst are dropped when the connection turns out broken.
  if (PQstatus(conn) != CONNECTION_OK || PQsocket(conn) < 0) {
    const QString reason = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    // The notifier goes before the socket it watches can be closed by a reconnect.
    notifier_.reset();
    emit Lost(reason);
    return;
  }
  if (!changes.isEmpty()) emit Changed(changes);
  for (const QString& channel : channels) emit Notified(channel);
}
