#include "core/records/engine/LibraryWatch.h"

#include <QSocketNotifier>
#include <utility>

#include "core/records/LibrarySchema.h"
#include "core/records/database/PgClientLibrary.h"
#include "core/records/database/PgConnection.h"

// The listener's side of the watch: its connection and the notifier on its socket, used on the
// listener's thread only. What it hears is posted to the watch's thread.
class LibraryListener : public QObject {
 public:
  LibraryListener(QString location, QStringList channels,
                  std::shared_ptr<const PgInterrupt> interrupt, LibraryWatch* watch)
      : location_(std::move(location)),
        channels_(std::move(channels)),
        interrupt_(std::move(interrupt)),
        watch_(watch) {}

  // Connects anew and listens; tells the watch whether it hears. A watch that is stopping is
  // told nothing: no one is left to hear of it.
  void Connect() {
    notifier_.reset();
    connection_.reset();
    Result<std::unique_ptr<PgConnection>> opened = PgConnection::Open(location_, true, interrupt_);
    if (!opened) {
      if (!interrupt_->Triggered()) TellDown(opened.Error());
      return;
    }
    connection_ = std::move(opened).Value();
    if (const Result<void> listening = Listen(); !listening) {
      connection_.reset();
      if (!interrupt_->Triggered()) TellDown(listening.Error());
      return;
    }
    Post([](LibraryWatch& watch) { watch.TellUp(); });
  }

  // The notifier goes with the thread it was made on, before the connection it watches.
  void Stop() {
    notifier_.reset();
    connection_.reset();
  }

 private:
  Result<void> Listen() {
    for (const QString& channel : channels_) {
      // A channel is one of the station's own names, never a user's text.
      const QByteArray listen = "LISTEN \"" + channel.toUtf8() + '"';
      RETURN_IF_FAILED(connection_->Exec(listen.constData()));
    }
    notifier_ = std::make_unique<QSocketNotifier>(Pq().PQsocket(connection_->Handle()),
                                                  QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &LibraryListener::Read);
    return {};
  }

  void Read() {
    PGconn* conn = connection_->Handle();
    QList<LibraryChange> changes;
    QStringList channels;
    if (Pq().PQconsumeInput(conn) != 0) {
      while (PGnotify* notify = Pq().PQnotifies(conn)) {
        const QString channel = QString::fromUtf8(notify->relname);
        if (!channels.contains(channel)) channels.append(channel);
        if (channel == QLatin1String(library_schema::kChannel)) {
          changes.append(ReadLibraryChange(QByteArray(notify->extra), notify->be_pid));
        }
        Pq().PQfreemem(notify);
      }
    }
    if (Pq().PQstatus(conn) != CONNECTION_OK || Pq().PQsocket(conn) < 0) {
      const QString reason = QString::fromUtf8(Pq().PQerrorMessage(conn)).trimmed();
      // The notifier goes before the socket it watches is closed.
      notifier_.reset();
      connection_.reset();
      TellDown(reason);
      return;
    }
    if (changes.isEmpty() && channels.isEmpty()) return;
    Post([changes, channels](LibraryWatch& watch) { watch.TellHeard(changes, channels); });
  }

  void TellDown(const QString& reason) {
    Post([reason](LibraryWatch& watch) { watch.TellDown(reason); });
  }

  // Runs tell on the watch's thread; dropped when the watch has gone meanwhile.
  template <typename Tell>
  void Post(Tell tell) {
    QMetaObject::invokeMethod(
        watch_, [watch = watch_, tell = std::move(tell)] { tell(*watch); }, Qt::QueuedConnection);
  }

  QString location_;
  QStringList channels_;
  std::shared_ptr<const PgInterrupt> interrupt_;
  LibraryWatch* watch_;
  std::unique_ptr<PgConnection> connection_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

LibraryWatch::LibraryWatch(const QString& location, QStringList channels, QObject* parent)
    : ChangeWatch(parent), interrupt_(std::make_shared<PgInterrupt>()) {
  if (channels.isEmpty()) channels = {QString::fromLatin1(library_schema::kChannel)};
  listener_ = std::make_unique<LibraryListener>(location, std::move(channels), interrupt_, this);
  listener_->moveToThread(&thread_);
  thread_.start();
  QMetaObject::invokeMethod(listener_.get(), &LibraryListener::Connect, Qt::QueuedConnection);
}

LibraryWatch::~LibraryWatch() {
  // A connect or a statement in progress on a server that answers nothing would hold the
  // destructor (and a closing window) until its deadline: it ends at once instead, as does every
  // connect still queued.
  interrupt_->Trigger();
  QMetaObject::invokeMethod(listener_.get(), &LibraryListener::Stop, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

void LibraryWatch::Reconnect() {
  // A connect in progress ends by itself; one at a time.
  if (state_ != State::kDown) return;
  state_ = State::kConnecting;
  QMetaObject::invokeMethod(listener_.get(), &LibraryListener::Connect, Qt::QueuedConnection);
}

void LibraryWatch::TellUp() {
  state_ = State::kUp;
  if (std::exchange(was_lost_, false)) emit Restored();
}

void LibraryWatch::TellDown(const QString& reason) {
  state_ = State::kDown;
  was_lost_ = true;
  emit Lost(reason);
}

void LibraryWatch::TellHeard(const QList<LibraryChange>& changes, const QStringList& channels) {
  if (!changes.isEmpty()) emit Changed(changes);
  for (const QString& channel : channels) emit Notified(channel);
}
