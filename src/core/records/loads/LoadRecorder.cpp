#include "core/records/loads/LoadRecorder.h"

#include <utility>

LoadRecorder::LoadRecorder(QString location, QObject* parent)
    : QObject(parent), location_(std::move(location)), worker_(std::make_unique<QObject>()) {
  thread_.setObjectName(QStringLiteral("LoadRecorder"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

LoadRecorder::~LoadRecorder() {
  Flush();
  thread_.quit();
  thread_.wait();
}

void LoadRecorder::Record(const load_records::LoadRecord& record) {
  QMetaObject::invokeMethod(
      worker_.get(),
      [this, record] {
        const Result<void> added = load_records::Add(location_, record);
        if (added) return;
        QMetaObject::invokeMethod(
            this, [this, message = added.Error()] { emit Failed(message); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void LoadRecorder::Flush() {
  if (!thread_.isRunning()) return;
  QMetaObject::invokeMethod(
      worker_.get(), [] {}, Qt::BlockingQueuedConnection);
}
