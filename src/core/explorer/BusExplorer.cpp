#include "core/explorer/BusExplorer.h"

#include <utility>

#include "core/bus/GpibDriver.h"
#include "core/bus/GpibTrace.h"
#include "core/loading/GpibErrorReport.h"
#include "core/text/CodePage.h"

namespace {

using Kind = ExplorerAction::Kind;

std::vector<std::int16_t> ScanAddresses() {
  std::vector<std::int16_t> addresses;
  for (int address = ExplorerAction::kFirstAddress; address <= ExplorerAction::kLastAddress;
       ++address) {
    addresses.push_back(static_cast<std::int16_t>(address));
  }
  return addresses;
}

QString Tabbed(int board, int address) { return QStringLiteral("%1\t%2").arg(board).arg(address); }

// A call's outcome in words: what it handed back, or what it did.
QString Succeeded(const BusCall& call, const BusOutcome& outcome) {
  switch (call.kind) {
    case BusCall::Kind::FindLstn: {
      QStringList found;
      for (const std::int16_t address : outcome.listeners) found << QString::number(address);
      return found.isEmpty()
                 ? QStringLiteral("no listener")
                 : QStringLiteral("listeners at %1").arg(found.join(QStringLiteral(", ")));
    }
    case BusCall::Kind::Receive:
      return QStringLiteral("\"%1\"").arg(ShownAnswer(outcome.received));
    case BusCall::Kind::ReadStatusByte:
      return QStringLiteral("status byte %1").arg(outcome.status_byte);
    case BusCall::Kind::Send:
      return QStringLiteral("sent \"%1\"").arg(GpibTrace::DataText(call.bytes));
    default:
      return QStringLiteral("done");
  }
}

// The records of a call that succeeded, as the command line prints them.
void AddRecords(const ExplorerAction& action, const BusCall& call, const BusOutcome& outcome,
                QStringList* records) {
  switch (call.kind) {
    case BusCall::Kind::FindLstn:
      for (const std::int16_t address : outcome.listeners)
        *records << Tabbed(action.board, address);
      return;
    case BusCall::Kind::Receive:
      if (action.kind == Kind::kIdentify) {
        *records << Tabbed(action.board, action.address) + QLatin1Char('\t') +
                        ShownAnswer(outcome.received);
      } else {
        *records << ShownAnswer(outcome.received);
      }
      return;
    case BusCall::Kind::ReadStatusByte: {
      const auto byte = static_cast<std::uint8_t>(outcome.status_byte);
      *records << QStringLiteral("%1\t0x%2").arg(byte).arg(byte, 2, 16, QLatin1Char('0'));
      return;
    }
    default:
      return;
  }
}

QStringList Report(const BusCall& call, const BusOutcome& outcome) {
  QString text = GpibErrorMessage(QStringLiteral("Error %1.").arg(call.Name()), outcome.status);
  if (!outcome.setup_failure.isEmpty()) text += QStringLiteral("\r\n") + outcome.setup_failure;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.split(QLatin1Char('\n'));
}

}  // namespace

QString ExplorerAction::Name() const {
  switch (kind) {
    case Kind::kScan:
      return QStringLiteral("scan");
    case Kind::kIdentify:
      return QStringLiteral("identify");
    case Kind::kWrite:
      return QStringLiteral("write");
    case Kind::kRead:
      return QStringLiteral("read");
    case Kind::kQuery:
      return QStringLiteral("query");
    case Kind::kClear:
      return QStringLiteral("clear");
    case Kind::kPoll:
      return QStringLiteral("poll");
  }
  return {};
}

QString ExplorerLogLine::Text() const {
  QString shown = outcome;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
      .replace(QLatin1Char('\n'), QLatin1Char(' '));
  return QStringLiteral("%1: %2 (%3 ms)")
      .arg(call, shown)
      .arg(static_cast<double>(micros) / 1000.0, 0, 'f', 2);
}

QString ShownAnswer(const QByteArray& bytes) {
  QByteArray line = bytes;
  if (line.endsWith('\n')) line.chop(1);
  if (line.endsWith('\r')) line.chop(1);
  return GpibTrace::DataText(line);
}

Result<BusCalls> ExplorerCalls(const ExplorerAction& action) {
  const std::int16_t board = action.board;
  const std::int16_t address = action.address;
  switch (action.kind) {
    case Kind::kScan:
      return BusCalls{BusCall::FindListeners(board, ScanAddresses())};
    case Kind::kIdentify:
      return BusCalls{BusCall::SendBytes(board, address, "*IDN?", GpibDriver::kNLend),
                      BusCall::ReceiveBytes(board, address, ExplorerAction::kReadLimit)};
    case Kind::kRead:
      return BusCalls{BusCall::ReceiveBytes(board, address, ExplorerAction::kReadLimit)};
    case Kind::kClear:
      return BusCalls{BusCall::Clear(board, address)};
    case Kind::kPoll:
      return BusCalls{BusCall::SerialPoll(board, address)};
    case Kind::kWrite:
    case Kind::kQuery:
      break;
  }
  const std::optional<QByteArray> bytes = EncodeCodePage(action.text);
  if (!bytes) {
    return Fault{
        QStringLiteral("The text \"%1\" holds the character %2, which the station's code "
                       "page cannot hold, so nothing was sent to the instrument.")
            .arg(action.text, FirstCharacterOutsideCodePage(action.text).Describe(action.text))};
  }
  BusCalls calls{BusCall::SendBytes(board, address, *bytes, GpibDriver::kNLend)};
  if (action.kind == Kind::kQuery)
    calls.push_back(BusCall::ReceiveBytes(board, address, ExplorerAction::kReadLimit));
  return calls;
}

BusCalls HoldingTheBoard(std::int16_t board, BusCalls calls) {
  calls.insert(calls.begin(), BusCall::Hold(board));
  calls.push_back(BusCall::Release(board));
  return calls;
}

ExplorerOutcome ReadOutcome(const ExplorerAction& action, const BusCalls& calls,
                            const BusOutcomes& outcomes) {
  ExplorerOutcome read;
  // Outcomes follow the calls in order up to the first that failed, which ends the reading.
  for (std::size_t i = 0; i < outcomes.size() && i < calls.size(); ++i) {
    const BusCall& call = calls[i];
    const BusOutcome& outcome = outcomes[i];
    if (read.trace_problem.isEmpty()) read.trace_problem = outcome.trace_problem;
    if (call.IsLock()) {
      if (!outcome.status.Failed()) continue;
      read.ok = false;
      read.report << outcome.setup_failure;
      break;
    }
    ExplorerLogLine line{call.Description(), {}, outcome.status.Failed(), outcome.micros};
    if (outcome.status.Failed()) {
      read.ok = false;
      read.report = Report(call, outcome);
      line.outcome = read.report.join(QLatin1Char(' '));
      read.log.push_back(std::move(line));
      break;
    }
    line.outcome = Succeeded(call, outcome);
    read.log.push_back(std::move(line));
    AddRecords(action, call, outcome, &read.records);
  }
  return read;
}
