#include "core/loading/LoadSequence.h"

#include <optional>
#include <utility>

#include "core/bus/BusPort.h"
#include "core/bus/GpibDriver.h"
#include "core/loading/ActionsLog.h"
#include "core/loading/GpibErrorReport.h"
#include "core/loading/NumberReading.h"
#include "core/text/CodePage.h"

namespace {

QString OutOfRangeRefusal(int slot_number, const QString& box_name, const QString& text) {
  return QStringLiteral(
             "Interface %1: the %2 \"%3\" is outside -32768..32767, so nothing was "
             "sent to the instrument.")
      .arg(slot_number)
      .arg(box_name, text);
}

QString FirstUnsendable(const QString& text) {
  const OutsideCodePage first = FirstCharacterOutsideCodePage(text);
  return first.Found() ? first.Describe(text) : QString();
}

QString CodePageRefusal(int line_number, const QString& unsendable) {
  return QStringLiteral(
             "Command Line %1 holds the character %2, which the station's code page "
             "cannot hold, so nothing was sent to the instrument.")
      .arg(line_number)
      .arg(unsendable);
}

}  // namespace

QString LoadSummary::Outcome() const {
  if (!inputs.card_installed) return QStringLiteral("not sent");
  return call_failed || refused || stopped ? QStringLiteral("failed") : QStringLiteral("sent");
}

const QString LoadSequence::kNoInterfaceText = QStringLiteral("Error No Interface set.");
const QString LoadSequence::kSendIfcFailedText = QStringLiteral("Error SendIFC.");
const QString LoadSequence::kSendFailedText = QStringLiteral("Error Sending Command Line.");

LoadSequence::LoadSequence(LoadInputs inputs, BusPort& bus, LoadSink& sink)
    : inputs_(std::move(inputs)),
      bus_(bus),
      sink_(sink),
      self_(std::make_shared<LoadSequence*>(this)) {}

LoadSequence::~LoadSequence() { *self_ = nullptr; }

void LoadSequence::Start(std::function<void()> finished) {
  finished_ = std::move(finished);
  running_ = true;
  elapsed_.start();
  summary_.inputs = inputs_;
  if (!CommandLinesFit() || !LogSelectedSlots() || !inputs_.card_installed || !PlanCalls()) {
    Finish();
    return;
  }
  RunFrom(0, false);
}

void LoadSequence::Stop() {
  stopped_ = true;
  bus_.CancelPending();
}

bool LoadSequence::CommandLinesFit() {
  for (std::size_t i = 0; i < inputs_.command_lines.size(); ++i) {
    const qsizetype length = inputs_.command_lines[i].size();
    if (length <= kMaxCommandLineLength) continue;
    sink_.ShowError(QStringLiteral("Test \"%1\": Command Line %2 holds %3 characters, more than "
                                   "the %4 the station sends to an instrument, so nothing was "
                                   "sent to the instrument.")
                        .arg(inputs_.test_id)
                        .arg(i + 1)
                        .arg(length)
                        .arg(kMaxCommandLineLength));
    return false;
  }
  return true;
}

bool LoadSequence::LogSelectedSlots() {
  // Slots are taken in order, so the last selected one is logged on top and is the one loaded.
  for (int i = 0; i < 3; ++i) {
    if (inputs_.interface_slots[static_cast<std::size_t>(i)].selected) target_slot_ = i + 1;
  }
  summary_.slot = target_slot_;
  if (target_slot_ == 0) {
    summary_.refused = true;
    Show(kNoInterfaceText);
    return false;
  }
  for (int i = 0; i < 3; ++i) {
    if (!inputs_.interface_slots[static_cast<std::size_t>(i)].selected) continue;
    sink_.InsertLogLine(CommandLogLine(inputs_.command_lines[1]));
    sink_.InsertLogLine(CommandLogLine(inputs_.command_lines[0]));
    sink_.InsertLogLine(HeaderLine(i + 1, inputs_.test_id, sink_.CurrentTime()));
  }
  return true;
}

bool LoadSequence::PlanCalls() {
  const LoadInputs::Slot& slot =
      inputs_.interface_slots[static_cast<std::size_t>(target_slot_ - 1)];
  const std::optional<std::int16_t> board = ToDriverInteger(ReadLeadingNumber(slot.board_index));
  const std::optional<std::int16_t> address =
      ToDriverInteger(ReadLeadingNumber(slot.primary_address));
  QString refusal;
  if (!board) {
    refusal = OutOfRangeRefusal(target_slot_, QStringLiteral("Board Index"), slot.board_index);
  } else if (!address) {
    refusal =
        OutOfRangeRefusal(target_slot_, QStringLiteral("Primary Address"), slot.primary_address);
  }
  std::array<QByteArray, 2> bytes;
  for (std::size_t i = 0; i < 2 && refusal.isEmpty(); ++i) {
    const std::optional<QByteArray> encoded = EncodeCodePage(inputs_.command_lines[i]);
    if (encoded) {
      bytes[i] = *encoded;
    } else {
      refusal = CodePageRefusal(static_cast<int>(i + 1), FirstUnsendable(inputs_.command_lines[i]));
    }
  }
  if (!refusal.isEmpty()) {
    summary_.refused = true;
    Show(refusal);
    return false;
  }
  steps_ = {{BusCall::SendIfc(*board), kSendIfcFailedText},
            {BusCall::SendBytes(*board, *address, bytes[0], GpibDriver::kNLend), kSendFailedText},
            {BusCall::SendBytes(*board, *address, bytes[1], GpibDriver::kNLend), kSendFailedText}};
  return true;
}

void LoadSequence::RunFrom(std::size_t step, bool offline_first) {
  BusCalls calls;
  // The board's lock is held from the load's first call to its last, so that no other program's
  // calls come between them.
  const bool hold_first = !holding_;
  if (hold_first) calls.push_back(BusCall::Hold(steps_.front().call.board));
  holding_ = true;
  // The offline step of a report, on the board of the call that failed (the step before this
  // one), so that a failure on one board never touches another: its status is not looked at.
  if (offline_first) calls.push_back(BusCall::Online(steps_[step - 1].call.board, 0));
  for (std::size_t i = step; i < steps_.size(); ++i) calls.push_back(steps_[i].call);
  next_step_ = step;
  sink_.BusBusy(true);
  std::weak_ptr<LoadSequence*> self = self_;
  const std::size_t offline_calls = offline_first ? 1 : 0;
  bus_.Run(std::move(calls), [self, offline_calls, hold_first](BusOutcomes outcomes) {
    const auto alive = self.lock();
    if (!alive || !*alive) return;
    if (hold_first && !outcomes.empty()) {
      // A wait for the lock ends without it only when the load was stopped.
      const bool held = !outcomes.front().status.Failed();
      outcomes.erase(outcomes.begin());
      if (!held) outcomes.clear();
    }
    if (offline_calls && !outcomes.empty()) {
      // Only the trace's problem is kept from the offline step.
      if ((*alive)->trace_problem_.isEmpty())
        (*alive)->trace_problem_ = outcomes.front().trace_problem;
      outcomes.erase(outcomes.begin());
    }
    (*alive)->Returned(outcomes);
  });
}

void LoadSequence::Returned(const BusOutcomes& outcomes) {
  sink_.BusBusy(false);
  const BusOutcome* failed = nullptr;
  std::size_t failed_step = 0;
  for (const BusOutcome& outcome : outcomes) {
    if (trace_problem_.isEmpty()) trace_problem_ = outcome.trace_problem;
    const std::size_t step = next_step_++;
    if (outcome.status.Failed()) {
      failed = &outcome;
      failed_step = step;
    }
  }
  // A batch holds every step left and ends early only at a failure (or when stopped), so a batch
  // without one leaves nothing to do.
  if (stopped_ || !failed) {
    Finish();
    return;
  }
  // A driver whose setup failed (linux-gpib's library could not be loaded) fails every later
  // call on the board the same way: one report says it all, and the load ends there.
  const bool board_unusable = IsSetupFailure(*failed);
  Report(*failed, steps_[failed_step], board_unusable);
  if (stopped_ || board_unusable) {
    Finish();
    return;
  }
  RunFrom(next_step_, true);
}

bool LoadSequence::IsSetupFailure(const BusOutcome& outcome) {
  return !outcome.setup_failure.isEmpty() && outcome.status.iberr == GpibDriver::kEdvr;
}

void LoadSequence::Report(const BusOutcome& outcome, const Step& step, bool board_unusable) {
  // A driver that fails every call for one reason (no library, no configuration) says why once.
  summary_.call_failed = true;
  if (!outcome.setup_failure.isEmpty() && !note_shown_) {
    note_shown_ = true;
    QString note = outcome.setup_failure;
    if (board_unusable) {
      note +=
          QStringLiteral("\r\nThis load makes no further call on board %1.").arg(step.call.board);
    }
    Show(note);
  }
  Show(GpibErrorMessage(step.failure_text, outcome.status));
}

void LoadSequence::Show(const QString& text) {
  summary_.reports << text;
  sink_.ShowError(text);
}

void LoadSequence::Finish() {
  if (holding_) {
    holding_ = false;
    bus_.Run({BusCall::Release(steps_.front().call.board)}, [](const BusOutcomes&) {});
  }
  if (!trace_problem_.isEmpty() && !stopped_) Show(trace_problem_);
  running_ = false;
  summary_.stopped = stopped_ && next_step_ < steps_.size();
  summary_.micros = elapsed_.nsecsElapsed() / 1000;
  sink_.LoadEnded(summary_);
  if (finished_) finished_();
}
