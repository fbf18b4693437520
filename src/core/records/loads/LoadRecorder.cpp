/*
 * Moves every row write onto a worker object that lives on a thread of the recorder's own, so
 * Record only posts a call and returns, and the engine writes rows one after another in the order
 * they were queued. A failed write is posted back to the recorder's thread, where Failed is
 * emitted. Flush posts an empty call behind the queued rows and blocks until it has run, and the
 * destructor flushes before it stops the thread.
 */
#include "core/records/loads/LoadRecorder.h"

#include <utility>

LoadRecorder::LoadRecorder(std::unique_ptr<StoreEngine> engine, QObject* parent)
    : QObject(parent), engine_(std::move(engine)), worker_(std::make_unique<QObject>()) {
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
        const Result<void> added = engine_->AddLoad(record);
        if (added) return;
        QMetaObject::invokeMethod(
            this, [this, message = added.Error()] { emit Failed(message); }, Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

void LoadRecorder::Flush() {
  if (!thread_.isRunning()) return;
  // The empty call runs only after every call queued before it, and BlockingQueuedConnection
  // returns once it has run, so all earlier rows are written or have failed by then.
  QMetaObject::invokeMethod(
      worker_.get(), [] {}, Qt::BlockingQueuedConnection);
}
