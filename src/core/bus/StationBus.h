#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/bus/BoardTable.h"
#include "core/bus/GpibDriver.h"

class BoardLocks;
class GpibTrace;

// The station's whole bus: one driver per board of the board table, chosen by its kind, and the
// linux-gpib driver for every board the table does not list. Each call goes to its board's
// driver (ibonl to the driver of the board its unit names); with a trace, every call is traced.
//
// Made on the station's main thread; used, and destroyed, on the bus worker thread.
class StationBus : public GpibDriver {
 public:
  // kinds must hold the linux-gpib kind, which serves the boards the table does not list.
  StationBus(const BoardTable& table, const BoardKinds& kinds, std::unique_ptr<GpibTrace> trace);
  ~StationBus() override;

  void MarkSetupNotDone() override;
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                std::vector<std::int16_t>& found, int limit) override;
  void Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int max_bytes,
               int termination) override;
  void DevClear(std::int16_t board, std::int16_t address) override;
  void ReadStatusByte(std::int16_t board, std::int16_t address, std::int16_t& status_byte) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override;
  QString SetupFailure() const override;

  // The trace's first problem of the run, once (see GpibTrace).
  QString TakeTraceProblem();

  // The board locks in the station folder that the bus worker takes for a load; a bus without
  // them (a test's) takes none.
  void SetLocks(std::unique_ptr<BoardLocks> locks);
  BoardLocks* Locks() const { return locks_.get(); }

 private:
  GpibDriver& For(int board);
  GpibDriver* Adopt(std::unique_ptr<GpibDriver> driver, const QString& kind);

  std::unique_ptr<GpibTrace> trace_;
  std::unique_ptr<BoardLocks> locks_;
  std::vector<std::unique_ptr<GpibDriver>> drivers_;
  std::array<GpibDriver*, BoardTable::kBoards> boards_{};
  GpibDriver* unlisted_ = nullptr;
  GpibDriver* last_ = nullptr;
};
