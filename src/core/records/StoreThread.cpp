#include "core/records/StoreThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>

namespace {

// Drops what the user does to the program's windows while it lasts. Only what the window system
// delivers counts (spontaneous events): the program's own events go on.
class UserInputHold : public QObject {
 public:
  UserInputHold() { QCoreApplication::instance()->installEventFilter(this); }
  ~UserInputHold() override { Release(); }
  UserInputHold(const UserInputHold&) = delete;
  UserInputHold& operator=(const UserInputHold&) = delete;

  void Release() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    return event->spontaneous() && IsUserInput(event->type());
  }

 private:
  static bool IsUserInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      // Closing a window stores its typed texts: it too waits for the store.
      case QEvent::Close:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

// One call on its way through the store thread, shared by the two threads.
struct StoreThread::PendingCall {
  QSemaphore done;
  QMutex mutex;
  bool finished = false;           // under mutex
  QEventLoop* loop = nullptr;      // under mutex: set while the caller waits in it
  std::function<void()> end_wait;  // run on the caller's thread when the call has ended
};

StoreThread::StoreThread(QObject* parent) : QObject(parent), worker_(std::make_unique<QObject>()) {
  thread_.setObjectName(QStringLiteral("record store"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

StoreThread::~StoreThread() {
  thread_.quit();
  thread_.wait();
}

void StoreThread::Execute(const std::function<void()>& job) {
  if (QCoreApplication::instance() == nullptr || QThread::currentThread() == &thread_) {
    job();
    return;
  }
  auto pending = std::make_shared<PendingCall>();
  in_flight_ = true;
  QMetaObject::invokeMethod(
      worker_.get(),
      [pending, &job] {
        job();
        const QMutexLocker lock(&pending->mutex);
        pending->finished = true;
        if (pending->loop != nullptr) {
          QMetaObject::invokeMethod(
              pending->loop, [pending] { pending->end_wait(); }, Qt::QueuedConnection);
        }
        pending->done.release();
      },
      Qt::QueuedConnection);
  if (!pending->done.tryAcquire(1, static_cast<int>(kQuietWait.count()))) {
    WaitForEnd(pending);
    pending->done.acquire();
  }
  in_flight_ = false;
}

void StoreThread::WaitForEnd(const std::shared_ptr<PendingCall>& pending) {
  QEventLoop loop;
  UserInputHold hold;
  // The wait ends when the call does, even if the loop is then still held by another one a timer
  // opened meanwhile (a message box): the user can answer that one at once.
  pending->end_wait = [this, &loop, &hold] {
    hold.Release();
    in_flight_ = false;
    emit Busy(false);
    loop.quit();
  };
  {
    const QMutexLocker lock(&pending->mutex);
    if (pending->finished) return;
    pending->loop = &loop;
  }
  emit Busy(true);
  loop.exec();
}
