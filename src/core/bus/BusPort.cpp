#include "core/bus/BusPort.h"

#include <QElapsedTimer>
#include <utility>

#include "core/bus/GpibDriver.h"

void DirectBus::Run(BusCalls calls, std::function<void(BusOutcomes)> done) {
  done(MakeCalls(calls, driver_));
}

BusOutcomes DirectBus::MakeCalls(const BusCalls& calls, GpibDriver& driver,
                                 const std::function<QString()>& trace_problem,
                                 const std::function<bool()>& cancelled) {
  BusOutcomes outcomes;
  outcomes.reserve(calls.size());
  for (const BusCall& call : calls) {
    if (cancelled && cancelled()) break;
    BusOutcome outcome;
    QElapsedTimer timer;
    timer.start();
    call.MakeOn(driver, outcome);
    outcome.micros = timer.nsecsElapsed() / 1000;
    if (trace_problem && !call.IsLock()) outcome.trace_problem = trace_problem();
    const bool stop = call.stops_on_error && outcome.status.Failed();
    outcomes.push_back(std::move(outcome));
    if (stop) break;
  }
  return outcomes;
}
