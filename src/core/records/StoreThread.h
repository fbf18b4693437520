#pragma once

#include <QObject>
#include <QThread>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

// The thread on which a station's record store does its work, so that a database that answers
// slowly or not at all (a frozen library server, a SQLite file another program holds locked)
// never holds the window's thread: the window goes on painting and running its timers, and other
// threads' reports reach it, until the store's own deadline gives the call up.
//
// Run hands one call at a time to the store thread and returns its outcome to the caller on the
// window's thread. A call that ends at once is simply waited for. Longer, the caller's thread
// waits in an event loop of its own, with Busy(true) sent at the start (the window shows a wait
// cursor) and Busy(false) at the end; meanwhile the user's clicks, keys and window closes are
// dropped, not kept for later, so that no second command starts while one is in the store or
// once it is done; only a box that opens meanwhile (a timer's message) is answered as it comes. A
// call made during that wait (by a timer) would find the database's connection in use: callers ask
// InFlight and leave the database alone meanwhile.
//
// Without an application object (nothing to wait in), or when called on the store thread itself,
// a call runs where it is called.
class StoreThread : public QObject {
  Q_OBJECT
 public:
  // How long a call may keep the window's thread before the wait lets its events go on: far under
  // what a person notices, and long enough that the quick calls (nearly all) take no event loop.
  static constexpr std::chrono::milliseconds kQuietWait{10};

  explicit StoreThread(QObject* parent = nullptr);
  ~StoreThread() override;
  StoreThread(const StoreThread&) = delete;
  StoreThread& operator=(const StoreThread&) = delete;

  // Whether a call is in the store now, the caller's thread waiting for it.
  bool InFlight() const { return in_flight_ > 0; }

  // Hands job to the store thread and returns at once: work that readies what a later call needs
  // (a log-in), so that it overlaps what the window's thread does meanwhile; the later call waits
  // for it in turn. It is not in flight. Without an application object nothing is done: the later
  // call does the work itself.
  void Post(std::function<void()> job);

  // Runs call on the store thread and gives back what it returned.
  template <typename Call>
  std::invoke_result_t<Call&> Run(Call call) {
    std::optional<std::invoke_result_t<Call&>> outcome;
    Execute([&outcome, &call] { outcome.emplace(call()); });
    return std::move(*outcome);
  }

 signals:
  // A call has kept the window waiting (true), and has ended (false).
  void Busy(bool busy);

 private:
  struct PendingCall;

  void Execute(const std::function<void()>& job);
  void WaitForEnd(const std::shared_ptr<PendingCall>& pending);
  void EndCall(PendingCall& pending);

  QThread thread_;
  std::unique_ptr<QObject> worker_;  // lives on thread_: the calls are handed to it
  int in_flight_ = 0;                // calls begun and not yet ended
};
