#pragma once

#include <functional>

#include "core/bus/BusCall.h"

class GpibDriver;

// How the load sequence reaches the bus. Contract:
//  - Run makes the calls in order, and stops after the first call that fails (ERR) and
//    stops_on_error, so that the caller can report it before anything else goes out;
//  - done gets the outcomes of the calls made, in order, on the caller's thread: at once, or
//    later from the caller's event loop;
//  - one batch at a time: Run is not called again before done;
//  - a board's lock (BusCall::Hold, BusCall::Release) is taken where the port has locks, and a
//    Release is made even after a call that stopped the batch, so no lock outlives its batch
//    unless the caller means it to.
class BusPort {
 public:
  virtual ~BusPort() = default;
  virtual void Run(BusCalls calls, std::function<void(BusOutcomes)> done) = 0;
  // The calls of the batch in progress that have not begun are not made; done still comes.
  virtual void CancelPending() = 0;
};

// Makes every call at once on the caller's thread: for a driver that never blocks for long, and
// for tools without an event loop. It holds no locks: its lock calls succeed and do nothing.
class DirectBus : public BusPort {
 public:
  explicit DirectBus(GpibDriver& driver) : driver_(driver) {}
  void Run(BusCalls calls, std::function<void(BusOutcomes)> done) override;
  void CancelPending() override {}

  // The calls in order, up to the first that fails and stops on error.
  static BusOutcomes MakeCalls(const BusCalls& calls, GpibDriver& driver,
                               const std::function<QString()>& trace_problem = {},
                               const std::function<bool()>& cancelled = {});

 private:
  GpibDriver& driver_;
};
