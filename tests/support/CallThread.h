#pragma once

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <functional>

// Runs each piece of work on a thread of its own and waits for it, as the station's bus worker
// runs a driver's calls: a driver that makes sockets, ports or timers at its first call makes
// them on that thread and uses them there.
class CallThread {
 public:
  CallThread() {
    thread_.start();
    context_.moveToThread(&thread_);
  }
  ~CallThread() {
    thread_.quit();
    thread_.wait();
  }
  CallThread(const CallThread&) = delete;
  CallThread& operator=(const CallThread&) = delete;

  void Run(const std::function<void()>& work) {
    QEventLoop loop;
    QMetaObject::invokeMethod(&context_, [&] {
      work();
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
  }

 private:
  QThread thread_;
  QObject context_;
};
