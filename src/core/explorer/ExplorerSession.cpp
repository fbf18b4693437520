#include "core/explorer/ExplorerSession.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "core/bus/BusPort.h"
#include "core/bus/GpibDriver.h"

namespace {

using Kind = ExplorerAction::Kind;

QString OneLine(QString text) {
  return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
      .replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The outcome of the first call of a kind that succeeded, or nothing.
const BusOutcome* Succeeded(const BusCalls& calls, const BusOutcomes& outcomes,
                            BusCall::Kind kind) {
  for (std::size_t i = 0; i < outcomes.size() && i < calls.size(); ++i) {
    if (calls[i].kind == kind && !outcomes[i].status.Failed()) return &outcomes[i];
  }
  return nullptr;
}

}  // namespace

QString ExplorerSession::Board::Text() const {
  return QStringLiteral("%1: %2 %3").arg(index).arg(kind, args).trimmed();
}

ExplorerSession::ExplorerSession(const BoardTable& table, BusPort& bus, QObject* parent)
    : QObject(parent), bus_(bus) {
  for (int index = 0; index < BoardTable::kBoards; ++index) {
    const BoardTable::Entry* entry = table.Find(index);
    boards_.push_back({index, table.KindName(index), entry ? entry->args : QString()});
  }
}

void ExplorerSession::ChooseBoard(int board) {
  if (board == board_) return;
  board_ = board;
  instruments_.clear();
  answers_.clear();
  emit InstrumentsChanged();
}

QString ExplorerSession::Answer(int address) const {
  const auto found = answers_.find(address);
  return found == answers_.end() ? QString() : found->second;
}

void ExplorerSession::Scan() { Ask(Kind::kScan); }
void ExplorerSession::Identify() { Ask(Kind::kIdentify); }
void ExplorerSession::Write(const QString& text) { Ask(Kind::kWrite, text); }
void ExplorerSession::Read() { Ask(Kind::kRead); }
void ExplorerSession::Query(const QString& text) { Ask(Kind::kQuery, text); }
void ExplorerSession::Clear() { Ask(Kind::kClear); }
void ExplorerSession::Poll() { Ask(Kind::kPoll); }

void ExplorerSession::Enter(const QString& text) {
  const QString line = text.trimmed();
  if (line.isEmpty()) return;
  if (history_.isEmpty() || history_.constLast() != text) history_ << text;
  history_at_ = history_.size();
  draft_.clear();
  // "MEAS:VOLT?" asks for an answer; "VOLT 12.0;CURR 0.5" gives none, and a read after it would
  // only time out.
  if (line.endsWith(QLatin1Char('?'))) {
    Query(text);
  } else {
    Write(text);
  }
}

std::optional<QString> ExplorerSession::HistoryUp(const QString& shown) {
  if (history_at_ == 0) return std::nullopt;
  if (history_at_ == history_.size()) draft_ = shown;
  --history_at_;
  return history_[history_at_];
}

std::optional<QString> ExplorerSession::HistoryDown() {
  if (history_at_ >= history_.size()) return std::nullopt;
  ++history_at_;
  return history_at_ == history_.size() ? draft_ : history_[history_at_];
}

QString ExplorerSession::LogText() const {
  QString text;
  for (const QString& line : log_) text += line + QLatin1Char('\n');
  return text;
}

void ExplorerSession::Ask(Kind kind, const QString& text) {
  ExplorerAction action;
  action.kind = kind;
  action.board = static_cast<std::int16_t>(board_);
  action.address = static_cast<std::int16_t>(address_);
  action.text = text;
  waiting_.push_back(std::move(action));
  if (running_) return;
  running_ = true;
  emit BusyChanged(true);
  RunNext();
}

void ExplorerSession::RunNext() {
  while (!waiting_.empty()) {
    const ExplorerAction action = waiting_.front();
    waiting_.pop_front();
    Result<BusCalls> calls = ExplorerCalls(action);
    if (!calls) {
      // Refused before anything went out (a character the code page cannot hold).
      const BusCall refused =
          BusCall::SendBytes(action.board, action.address, {}, GpibDriver::kNLend);
      AddLine(QStringLiteral("%1: %2").arg(refused.Description(), calls.Error()));
      continue;
    }
    BusCalls held = HoldingTheBoard(action.board, std::move(calls).Value());
    const QPointer<ExplorerSession> self(this);
    bus_.Run(held, [self, action, held](BusOutcomes outcomes) {
      if (!self) return;
      self->Finished(action, held, outcomes);
      self->RunNext();
    });
    return;
  }
  running_ = false;
  emit BusyChanged(false);
}

void ExplorerSession::Finished(const ExplorerAction& action, const BusCalls& calls,
                               const BusOutcomes& outcomes) {
  const ExplorerOutcome read = ReadOutcome(action, calls, outcomes);
  if (!read.trace_problem.isEmpty() && !trace_problem_told_) {
    trace_problem_told_ = true;
    AddLine(OneLine(read.trace_problem));
  }
  for (const ExplorerLogLine& line : read.log) AddLine(line.Text());
  const bool failure_logged = !read.log.empty() && read.log.back().failed;
  if (!read.ok && !failure_logged) {
    // The board's lock was not had (the wait was stopped, or the bus is not set up).
    AddLine(QStringLiteral("%1 on board %2: %3")
                .arg(action.Name())
                .arg(action.board)
                .arg(OneLine(read.report.join(QLatin1Char(' ')))));
  }
  Learn(action, calls, outcomes);
}

void ExplorerSession::Learn(const ExplorerAction& action, const BusCalls& calls,
                            const BusOutcomes& outcomes) {
  if (action.board != board_) return;  // the user has chosen another board meanwhile
  if (action.kind == Kind::kScan) {
    const BusOutcome* found = Succeeded(calls, outcomes, BusCall::Kind::FindLstn);
    if (!found) return;
    instruments_.assign(found->listeners.begin(), found->listeners.end());
    if (!instruments_.empty() &&
        std::find(instruments_.begin(), instruments_.end(), address_) == instruments_.end()) {
      address_ = instruments_.front();
    }
    emit InstrumentsChanged();
  } else if (action.kind == Kind::kIdentify) {
    const BusOutcome* answer = Succeeded(calls, outcomes, BusCall::Kind::Receive);
    if (!answer) return;
    answers_[action.address] = ShownAnswer(answer->received);
    // It answered, so it is there, scanned or not.
    const auto at = std::lower_bound(instruments_.begin(), instruments_.end(), action.address);
    if (at == instruments_.end() || *at != action.address) instruments_.insert(at, action.address);
    emit InstrumentsChanged();
  }
}

void ExplorerSession::AddLine(const QString& line) {
  log_ << line;
  emit LogLineAdded(line);
}
