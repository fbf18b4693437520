#include "core/bus/StationBus.h"

#include <stdexcept>
#include <utility>

#include "core/bus/BoardLocks.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/TracedDriver.h"

namespace {

const BoardKind& DefaultKind(const BoardKinds& kinds) {
  for (const BoardKind& kind : kinds) {
    if (kind.name == QLatin1String(BoardTable::kDefaultKind)) return kind;
  }
  throw std::logic_error("the board kinds lack linux-gpib, which serves unlisted boards");
}

}  // namespace

StationBus::StationBus(const BoardTable& table, const BoardKinds& kinds,
                       std::unique_ptr<GpibTrace> trace)
    : trace_(std::move(trace)) {
  const BoardKind& default_kind = DefaultKind(kinds);
  const Result<BoardSetup> unlisted = default_kind.read(QString());
  if (!unlisted) throw std::logic_error("linux-gpib refuses a board without arguments");
  unlisted_ = Adopt(unlisted->make(-1), default_kind.name);
  for (int board = 0; board < BoardTable::kBoards; ++board) {
    const BoardTable::Entry* entry = table.Find(board);
    boards_[static_cast<std::size_t>(board)] =
        entry ? Adopt(entry->setup.make(board), entry->kind) : unlisted_;
  }
  last_ = unlisted_;
}

StationBus::~StationBus() = default;

GpibDriver* StationBus::Adopt(std::unique_ptr<GpibDriver> driver, const QString& kind) {
  if (trace_) driver = std::make_unique<TracedDriver>(std::move(driver), kind, *trace_);
  drivers_.push_back(std::move(driver));
  return drivers_.back().get();
}

GpibDriver& StationBus::For(int board) {
  const bool listed_index = board >= 0 && board < BoardTable::kBoards;
  last_ = listed_index ? boards_[static_cast<std::size_t>(board)] : unlisted_;
  return *last_;
}

void StationBus::MarkSetupNotDone() {
  for (const auto& driver : drivers_) driver->MarkSetupNotDone();
}

void StationBus::SendIFC(std::int16_t board) { For(board).SendIFC(board); }

void StationBus::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                      int end_mode) {
  For(board).Send(board, address, bytes, end_mode);
}

void StationBus::FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                          std::vector<std::int16_t>& found, int limit) {
  For(board).FindLstn(board, addresses, found, limit);
}

void StationBus::Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int max_bytes,
                         int termination) {
  For(board).Receive(board, address, bytes, max_bytes, termination);
}

void StationBus::DevClear(std::int16_t board, std::int16_t address) {
  For(board).DevClear(board, address);
}

void StationBus::ReadStatusByte(std::int16_t board, std::int16_t address,
                                std::int16_t& status_byte) {
  For(board).ReadStatusByte(board, address, status_byte);
}

void StationBus::ibonl(int unit, int value) { For(unit).ibonl(unit, value); }

GpibStatus StationBus::Status() const { return last_->Status(); }

QString StationBus::SetupFailure() const { return last_->SetupFailure(); }

QString StationBus::TakeTraceProblem() { return trace_ ? trace_->TakeProblemToTell() : QString(); }

void StationBus::SetLocks(std::unique_ptr<BoardLocks> locks) { locks_ = std::move(locks); }
