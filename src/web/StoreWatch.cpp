#include "web/StoreWatch.h"

#include "core/records/LibrarySchema.h"
#include "core/records/LibraryWatch.h"
#include "core/records/loads/LoadRecords.h"
#include "web/WebStore.h"

StoreWatch::StoreWatch(WebStore& store, QObject* parent) : QObject(parent), store_(store) {
  if (!store_.IsLibrary()) {
    connect(&timer_, &QTimer::timeout, this, &StoreWatch::Poll);
    timer_.start(kPollMs);
    Poll();
    return;
  }
  connect(&timer_, &QTimer::timeout, this, &StoreWatch::Reconnect);
  timer_.setInterval(kReconnectMs);
  Reconnect();
}

StoreWatch::~StoreWatch() = default;

void StoreWatch::Poll() {
  const Result<qint64> version = store_.DataVersion();
  if (!version) return;
  if (data_version_ >= 0 && *version != data_version_) emit Changed(QStringLiteral("store"));
  data_version_ = *version;
}

void StoreWatch::Reconnect() {
  if (library_watch_ && library_watch_->Reconnect()) {
    timer_.stop();
    // What changed while the connection was down was not heard.
    emit Changed(QStringLiteral("store"));
    return;
  }
  if (library_watch_) return;
  auto opened = LibraryWatch::Open(
      store_.Location(),
      {QString::fromLatin1(library_schema::kChannel), QString::fromLatin1(load_records::kChannel)});
  if (!opened) {
    timer_.start();
    return;
  }
  library_watch_ = std::move(opened).Value();
  timer_.stop();
  connect(library_watch_.get(), &LibraryWatch::Notified, this, [this](const QString& channel) {
    emit Changed(channel == QLatin1String(load_records::kChannel) ? QStringLiteral("loads")
                                                                  : QStringLiteral("tests"));
  });
  connect(library_watch_.get(), &LibraryWatch::Lost, this, [this] { timer_.start(); });
}
