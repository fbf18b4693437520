#pragma once

#include <QMutex>
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "core/bus/BusPort.h"

class StationBus;

// The one thread that makes the station's driver calls, so that a call that blocks (a time-out,
// a board held by another process) never holds up the window. It owns the station's bus: the
// drivers are used and destroyed on this thread alone. Outcomes come back to the thread that
// made the worker, through its event loop. The worker never waits for that thread, so the
// window may wait for the worker (at closing) without a deadlock.
class BusWorker : public QObject, public BusPort {
  Q_OBJECT
 public:
  BusWorker();
  // Waits for the call in progress, then destroys the bus on the worker thread.
  ~BusWorker() override;

  // Hands the bus to the worker; a bus it held before is destroyed there. A setup mark given
  // before the first bus is passed on to it.
  void Install(std::unique_ptr<StationBus> bus);
  void MarkSetupNotDone();

  void Run(BusCalls calls, std::function<void(BusOutcomes)> done) override;
  void CancelPending() override { cancelled_ = true; }

  // The call on the bus at this moment ("Send to address 5 on board 0"), or empty.
  QString CallInProgress() const;
  // Returns once everything handed to the worker so far is done (blocks the caller).
  void Flush();

 private:
  BusOutcomes MakeCalls(const BusCalls& calls);
  // Takes or releases a board's lock in the bus's lock files; a wait for a lock held elsewhere
  // ends only when the batch is cancelled.
  BusOutcome MakeLockCall(StationBus& bus, const BusCall& call);

  static constexpr std::int16_t kEabo = 6;

  QThread thread_;
  QObject* context_;                 // lives on thread_
  std::unique_ptr<StationBus> bus_;  // touched on thread_ alone
  bool setup_mark_pending_ = false;  // likewise
  std::atomic<bool> cancelled_{false};
  mutable QMutex progress_mutex_;
  QString in_progress_;
};
