#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class ChangeWatch;
class WebStore;

// Tells the web view when the store changed, so that open pages follow without a reload: a
// shared library by its notifications (LISTEN), a SQLite file by looking at its data version a
// few times a second, which costs one small read and never a lock. A library that cannot be heard
// is tried again every kReconnectMs, and pages read everything anew once it is heard again.
class StoreWatch : public QObject {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 200;
  static constexpr int kReconnectMs = 1000;

  // Watches the store's location; store is the server's own read connection (for SQLite).
  explicit StoreWatch(WebStore& store, QObject* parent = nullptr);
  ~StoreWatch() override;

 signals:
  // What changed: "tests", "loads", or "store" when it cannot say which.
  void Changed(const QString& what);

 private:
  QTimer reconnect_;
  std::unique_ptr<ChangeWatch> watch_;
};
