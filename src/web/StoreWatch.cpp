#include "web/StoreWatch.h"

#include <chrono>

#include "core/records/LibrarySchema.h"
#include "core/records/engine/ChangeWatch.h"
#include "core/records/loads/LoadRecords.h"
#include "web/WebStore.h"

StoreWatch::StoreWatch(WebStore& store, QObject* parent) : QObject(parent) {
  watch_ = store.OpenWatch(
      {QString::fromLatin1(library_schema::kChannel), QString::fromLatin1(load_records::kChannel)},
      std::chrono::milliseconds(kPollMs));
  reconnect_.setInterval(kReconnectMs);
  connect(&reconnect_, &QTimer::timeout, watch_.get(), &ChangeWatch::Reconnect);
  connect(watch_.get(), &ChangeWatch::Notified, this, [this](const QString& channel) {
    if (channel == QLatin1String(load_records::kChannel)) {
      emit Changed(QStringLiteral("loads"));
    } else if (channel == QLatin1String(library_schema::kChannel)) {
      emit Changed(QStringLiteral("tests"));
    } else {
      emit Changed(QStringLiteral("store"));
    }
  });
  connect(watch_.get(), &ChangeWatch::Lost, this, [this] {
    if (!reconnect_.isActive()) reconnect_.start();
  });
  connect(watch_.get(), &ChangeWatch::Restored, this, [this] {
    reconnect_.stop();
    // What changed while the store could not be heard was not heard.
    emit Changed(QStringLiteral("store"));
  });
}

StoreWatch::~StoreWatch() = default;
