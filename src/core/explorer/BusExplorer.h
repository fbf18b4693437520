#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "core/bus/BusCall.h"
#include "core/common/Result.h"

// What the bus tools (quarvel-test-bus and its Bus Explorer window) ask of one board, as driver
// calls, and how the calls' outcomes read: the records the command line prints, the log lines of
// the window and, for a failed call, the station's report of it. The calls are made elsewhere
// (on the caller's thread, or on a bus worker), so the same action reads the same on every kind
// of board and in both tools.
struct ExplorerAction {
  enum class Kind { kScan, kIdentify, kWrite, kRead, kQuery, kClear, kPoll };

  // The addresses a scan asks: 1 to 30. Address 0 is the board's own, and is left out.
  static constexpr int kFirstAddress = 1;
  static constexpr int kLastAddress = 30;
  // The most bytes one read takes.
  static constexpr int kReadLimit = 16384;

  Kind kind = Kind::kScan;
  std::int16_t board = 0;
  std::int16_t address = 0;
  QString text;  // kWrite and kQuery: the command line sent

  // The action's name as the command line takes it ("scan", "query").
  QString Name() const;
};

// One call's line in a session log: what was called, how it came out in the words of the
// station's reports, and how long it took.
struct ExplorerLogLine {
  QString call;     // "Receive from address 5 on board 0"
  QString outcome;  // "Quarvel,Simulated instrument,0-5,1.0" or "Error Receive. ibsta = ..."
  bool failed = false;
  qint64 micros = 0;

  // "Receive from address 5 on board 0: <outcome> (0.12 ms)", on one line.
  QString Text() const;
};

struct ExplorerOutcome {
  bool ok = true;
  // The command line's output: one tab-separated record a line, without line ends.
  QStringList records;
  // Each call made, in order.
  std::vector<ExplorerLogLine> log;
  // For a failed call: the station's report of it, "Error Receive.", "ibsta = ...", "iberr =
  // ...", "ibcnt = ...", then the driver's note, if any, one a line.
  QStringList report;
  // Once per run, when the bus trace could not be written.
  QString trace_problem;
};

// The driver calls of an action; a text that the station's code page cannot hold is refused
// before anything is sent.
Result<BusCalls> ExplorerCalls(const ExplorerAction& action);

// The same calls with the board's lock taken before them and released after them.
BusCalls HoldingTheBoard(std::int16_t board, BusCalls calls);

// How the outcomes of the action's calls read; the calls and outcomes may hold lock calls, which
// are left out.
ExplorerOutcome ReadOutcome(const ExplorerAction& action, const BusCalls& calls,
                            const BusOutcomes& outcomes);

// Bytes received as the tools show them: the line end (LF or CR LF) removed, the rest as the
// bus trace's data column shows it (control bytes escaped).
QString ShownAnswer(const QByteArray& bytes);
