#include "core/records/StoreThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSet>
#include <utility>

namespace {

// Drops what the user does to the program's windows while it lasts. Only what the window system
// delivers counts (spontaneous events): the program's own events go on.
//
// A box that a timer opens meanwhile (a message the user must answer) blocks the windows that
// were there; for as long as it does, what the user does goes through, to the box (the windows
// it blocks take nothing anyway), so that it can be answered at once. Once it is closed, the
// windows are held again until the call ends.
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
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::WindowBlocked:
        if (!blocked_since_hold_.contains(watched)) {
          blocked_since_hold_.insert(watched);
          // A window closed for good while blocked is never unblocked.
          connect(watched, &QObject::destroyed, this,
                  [this](QObject* gone) { blocked_since_hold_.remove(gone); });
        }
        return false;
      case QEvent::WindowUnblocked:
        blocked_since_hold_.remove(watched);
        return false;
      default:
        return blocked_since_hold_.isEmpty() && event->spontaneous() && IsUserInput(event->type());
    }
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

  // Windows that a box opened during the hold blocks; compared, never used.
  QSet<const QObject*> blocked_since_hold_;
};

}  // namespace

// One call on its way through the store thread, shared by the two threads.
struct StoreThread::PendingCall {
  QSemaphore done;
  QMutex mutex;
  bool finished = false;       // under mutex
  QEventLoop* loop = nullptr;  // under mutex: set while the caller waits in it
  // The caller's thread only: what it does when the call has ended, and whether it has.
  std::function<void()> end_wait;
  bool ended = false;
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

void StoreThread::Post(std::function<void()> job) {
  if (QCoreApplication::instance() == nullptr) return;
  QMetaObject::invokeMethod(worker_.get(), std::move(job), Qt::QueuedConnection);
}

void StoreThread::Execute(const std::function<void()>& job) {
  if (QCoreApplication::instance() == nullptr || QThread::currentThread() == &thread_) {
    job();
    return;
  }
  auto pending = std::make_shared<PendingCall>();
  ++in_flight_;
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
  EndCall(*pending);
}

void StoreThread::EndCall(PendingCall& pending) {
  if (!std::exchange(pending.ended, true)) --in_flight_;
}

void StoreThread::WaitForEnd(const std::shared_ptr<PendingCall>& pending) {
  QEventLoop loop;
  UserInputHold hold;
  bool waiting = true;
  // The wait ends when the call does, even while the loop is still held by another one that a
  // timer opened meanwhile (a message box): the user can answer that one at once.
  const auto end_wait = [this, &loop, &hold, &waiting, &pending] {
    if (!std::exchange(waiting, false)) return;
    hold.Release();
    EndCall(*pending);
    emit Busy(false);
    loop.quit();
  };
  pending->end_wait = end_wait;
  {
    const QMutexLocker lock(&pending->mutex);
    if (pending->finished) {
      pending->end_wait = nullptr;
      return;
    }
    pending->loop = &loop;
  }
  emit Busy(true);
  loop.exec();
  {
    // No end can be sent to the loop from now on; one sent already goes with it.
    const QMutexLocker lock(&pending->mutex);
    pending->loop = nullptr;
  }
  // The loop was left before the call ended (the application is quitting): the caller waits for
  // the call's end where it is.
  end_wait();
  pending->end_wait = nullptr;
}
