#include "core/bus/BusWorker.h"

#include <QMutexLocker>
#include <utility>

#include "core/bus/BoardLocks.h"
#include "core/bus/StationBus.h"

BusWorker::BusWorker() : context_(new QObject) {
  thread_.setObjectName(QStringLiteral("GPIB bus"));
  context_->moveToThread(&thread_);
  thread_.start();
}

BusWorker::~BusWorker() {
  // A wait for a board another program holds must not keep the station from closing.
  cancelled_ = true;
  QMetaObject::invokeMethod(
      context_, [this] { bus_.reset(); }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
  delete context_;
}

void BusWorker::Install(std::unique_ptr<StationBus> bus) {
  StationBus* handed = bus.release();
  QMetaObject::invokeMethod(
      context_,
      [this, handed] {
        bus_.reset(handed);
        if (setup_mark_pending_) bus_->MarkSetupNotDone();
        setup_mark_pending_ = false;
      },
      Qt::QueuedConnection);
}

void BusWorker::MarkSetupNotDone() {
  QMetaObject::invokeMethod(
      context_,
      [this] {
        if (bus_) {
          bus_->MarkSetupNotDone();
        } else {
          setup_mark_pending_ = true;
        }
      },
      Qt::QueuedConnection);
}

void BusWorker::Run(BusCalls calls, std::function<void(BusOutcomes)> done) {
  cancelled_ = false;
  QMetaObject::invokeMethod(
      context_,
      [this, calls = std::move(calls), done = std::move(done)]() mutable {
        BusOutcomes outcomes = MakeCalls(calls);
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done), outcomes = std::move(outcomes)]() mutable {
              done(std::move(outcomes));
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

BusOutcomes BusWorker::MakeCalls(const BusCalls& calls) {
  if (!bus_) {
    // Only a load before the start-up has read the board table could come here.
    BusOutcome no_bus;
    no_bus.status = {static_cast<std::int16_t>(GpibStatus::kErr), GpibDriver::kEdvr, 0};
    no_bus.setup_failure = QStringLiteral("The station's bus is not set up yet.");
    return calls.empty() ? BusOutcomes{} : BusOutcomes{no_bus};
  }
  StationBus& bus = *bus_;
  BusCalls one(1);
  BusOutcomes outcomes;
  bool stopped = false;
  for (const BusCall& call : calls) {
    // A lock is released whatever came before, so that no other program waits for it in vain.
    if ((stopped || cancelled_) && call.kind != BusCall::Kind::ReleaseBoard) continue;
    {
      const QMutexLocker lock(&progress_mutex_);
      in_progress_ = call.Description();
    }
    BusOutcome outcome;
    if (call.IsLock()) {
      outcome = MakeLockCall(bus, call);
    } else {
      one[0] = call;
      outcome = std::move(
          DirectBus::MakeCalls(one, bus, [&bus] { return bus.TakeTraceProblem(); }).front());
    }
    stopped = stopped || (call.stops_on_error && outcome.status.Failed());
    outcomes.push_back(std::move(outcome));
  }
  const QMutexLocker lock(&progress_mutex_);
  in_progress_.clear();
  return outcomes;
}

BusOutcome BusWorker::MakeLockCall(StationBus& bus, const BusCall& call) {
  BusOutcome outcome;
  BoardLocks* locks = bus.Locks();
  if (!locks) return outcome;
  if (call.kind == BusCall::Kind::ReleaseBoard) {
    locks->Release(call.board);
    return outcome;
  }
  if (!locks->Hold(call.board, [this] { return cancelled_.load(); })) {
    // Only a stop ends the wait; what stopped it shows nothing more.
    outcome.status = {static_cast<std::int16_t>(GpibStatus::kErr), kEabo, 0};
    outcome.setup_failure =
        QStringLiteral("The wait for board %1, which another program is using, was stopped.")
            .arg(call.board);
  }
  return outcome;
}

QString BusWorker::CallInProgress() const {
  const QMutexLocker lock(&progress_mutex_);
  return in_progress_;
}

void BusWorker::Flush() {
  QMetaObject::invokeMethod(
      context_, [] {}, Qt::BlockingQueuedConnection);
}
