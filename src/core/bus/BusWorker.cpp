#include "core/bus/BusWorker.h"

#include <QMutexLocker>
#include <utility>

#include "core/bus/StationBus.h"

BusWorker::BusWorker() : context_(new QObject) {
  thread_.setObjectName(QStringLiteral("GPIB bus"));
  context_->moveToThread(&thread_);
  thread_.start();
}

BusWorker::~BusWorker() {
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
    BusOutcome no_bus{{static_cast<std::int16_t>(GpibStatus::kErr), GpibDriver::kEdvr, 0},
                      QStringLiteral("The station's bus is not set up yet."),
                      {}};
    return calls.empty() ? BusOutcomes{} : BusOutcomes{no_bus};
  }
  StationBus& bus = *bus_;
  BusCalls one(1);
  BusOutcomes outcomes;
  for (const BusCall& call : calls) {
    if (cancelled_) break;
    {
      const QMutexLocker lock(&progress_mutex_);
      in_progress_ = call.Description();
    }
    one[0] = call;
    BusOutcomes made = DirectBus::MakeCalls(one, bus, [&bus] { return bus.TakeTraceProblem(); });
    const bool stop = call.stops_on_error && made.front().status.Failed();
    outcomes.push_back(std::move(made.front()));
    if (stop) break;
  }
  const QMutexLocker lock(&progress_mutex_);
  in_progress_.clear();
  return outcomes;
}

QString BusWorker::CallInProgress() const {
  const QMutexLocker lock(&progress_mutex_);
  return in_progress_;
}

void BusWorker::Flush() {
  QMetaObject::invokeMethod(
      context_, [] {}, Qt::BlockingQueuedConnection);
}
