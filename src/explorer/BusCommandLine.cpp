#include "explorer/BusCommandLine.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/bus/BoardLocks.h"
#include "core/bus/BoardTable.h"
#include "core/bus/BusPort.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/explorer/BusExplorer.h"

namespace bus_command_line {

namespace {

using Kind = ExplorerAction::Kind;

struct Command {
  QString folder = QStringLiteral(".");
  QString name;
  QStringList operands;
};

std::optional<int> ReadNumber(const QString& text, int lowest, int highest) {
  bool number = false;
  const int value = text.toInt(&number);
  if (!number || value < lowest || value > highest) return std::nullopt;
  return value;
}

Result<Command> Parse(const QStringList& arguments) {
  Command command;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (command.name.isEmpty() && argument == QLatin1String("-C")) {
      if (i + 1 >= arguments.size()) {
        return Fault(QStringLiteral("-C needs the station folder after it"));
      }
      command.folder = arguments[++i];
    } else if (command.name.isEmpty()) {
      command.name = argument;
    } else {
      command.operands << argument;
    }
  }
  return command;
}

void AddLine(QString* text, const QString& line) {
  *text += line;
  *text += QLatin1Char('\n');
}

// The actions a command asks for, or what is wrong with it.
Result<std::vector<ExplorerAction>> Actions(const Command& command) {
  struct Shape {
    const char* name;
    Kind kind;
    int least;  // operands after the board
    bool text;
  };
  static const Shape kShapes[] = {
      {"scan", Kind::kScan, 0, false},  {"identify", Kind::kIdentify, 1, false},
      {"write", Kind::kWrite, 2, true}, {"read", Kind::kRead, 1, false},
      {"query", Kind::kQuery, 2, true}, {"clear", Kind::kClear, 1, false},
      {"poll", Kind::kPoll, 1, false},
  };
  const Shape* shape = nullptr;
  for (const Shape& candidate : kShapes) {
    if (command.name == QLatin1String(candidate.name)) shape = &candidate;
  }
  if (!shape) {
    return Fault(QStringLiteral("\"%1\" is not a command; quarvel-test-bus --help lists them")
                     .arg(command.name));
  }
  QStringList operands = command.operands;
  if (shape->kind == Kind::kScan && operands.isEmpty()) operands << QStringLiteral("0");
  const int needed = 1 + shape->least;
  const bool takes_more = shape->kind == Kind::kIdentify || shape->text;
  if (operands.size() < needed || (!takes_more && operands.size() > needed) ||
      (shape->kind == Kind::kScan && operands.size() > 1)) {
    return Fault(QStringLiteral("\"%1\" takes other arguments; quarvel-test-bus --help shows them")
                     .arg(command.name));
  }
  const std::optional<int> board = ReadNumber(operands[0], 0, BoardTable::kBoards - 1);
  if (!board) {
    return Fault(QStringLiteral("the board \"%1\" is not a board from 0 to 9").arg(operands[0]));
  }
  ExplorerAction action;
  action.kind = shape->kind;
  action.board = static_cast<std::int16_t>(*board);
  if (shape->kind == Kind::kScan) return std::vector<ExplorerAction>{action};
  QStringList addresses = shape->kind == Kind::kIdentify ? operands.mid(1) : operands.mid(1, 1);
  if (shape->text) action.text = operands.mid(2).join(QLatin1Char(' '));
  std::vector<ExplorerAction> actions;
  for (const QString& text : addresses) {
    const std::optional<int> address = ReadNumber(text, 0, ExplorerAction::kLastAddress);
    if (!address) {
      return Fault(
          QStringLiteral("the address \"%1\" is not a primary address from 0 to 30").arg(text));
    }
    action.address = static_cast<std::int16_t>(*address);
    actions.push_back(action);
  }
  return actions;
}

// What the command asks of the bus (nothing for "boards"), or the usage error.
Result<std::vector<ExplorerAction>> Check(const Command& command) {
  if (command.name.isEmpty()) {
    return Fault(
        QStringLiteral("no command given (the Bus Explorer window opens only on a display)"));
  }
  if (!QFileInfo(command.folder).isDir()) {
    return Fault(QStringLiteral("the station folder %1 does not exist")
                     .arg(QDir::toNativeSeparators(QFileInfo(command.folder).absoluteFilePath())));
  }
  if (command.name != QLatin1String("boards")) return Actions(command);
  if (!command.operands.isEmpty()) return Fault(QStringLiteral("\"boards\" takes no arguments"));
  return std::vector<ExplorerAction>{};
}

int ListBoards(const QString& folder, const BoardTable& table, QString* out) {
  (void)folder;
  for (int board = 0; board < BoardTable::kBoards; ++board) {
    const BoardTable::Entry* entry = table.Find(board);
    AddLine(out, QStringLiteral("%1\t%2\t%3")
                     .arg(board)
                     .arg(table.KindName(board), entry ? entry->args : QString()));
  }
  return kSucceeded;
}

}  // namespace

QString Help() {
  return QStringLiteral(
      "Usage: quarvel-test-bus [-C STATION_FOLDER] [COMMAND ARGUMENTS]\n"
      "Finds the instruments on a station's GPIB boards and talks to them, as the station's\n"
      "GpibBoards.ini sets the boards up; every call goes into the station's GpibTrace.csv.\n"
      "\n"
      "  boards                      the board table:     quarvel-test-bus boards\n"
      "  scan [BOARD]                listeners 1 to 30:   quarvel-test-bus scan 0\n"
      "  identify BOARD ADDRESS...   *IDN? answers:       quarvel-test-bus identify 0 5 7\n"
      "  write BOARD ADDRESS TEXT    send a command line: quarvel-test-bus write 0 5 'VOLT "
      "12.0;CURR 0.5'\n"
      "  read BOARD ADDRESS          read one answer:     quarvel-test-bus read 0 5\n"
      "  query BOARD ADDRESS TEXT    write, then read:    quarvel-test-bus query 0 5 'SYST:ERR?'\n"
      "  clear BOARD ADDRESS         device clear:        quarvel-test-bus clear 0 5\n"
      "  poll BOARD ADDRESS          serial poll:         quarvel-test-bus poll 0 5\n"
      "\n"
      "With no command, on a display, it opens the Bus Explorer window on the station folder:\n"
      "                              quarvel-test-bus -C ~/QuarvelStation\n"
      "\n"
      "A scan sends no *IDN?: some older instruments hang the bus on it, so an instrument is\n"
      "identified only when asked. Exit status: 0 every call succeeded, 1 a call failed (its\n"
      "report on stderr), 2 a usage error or a station file refused.\n");
}

std::optional<QString> WindowFolder(const QStringList& arguments) {
  const Result<Command> command = Parse(arguments);
  if (!command || !command->name.isEmpty()) return std::nullopt;
  return command->folder;
}

int Run(const QStringList& arguments, QString* out, QString* err) {
  const Result<Command> parsed = Parse(arguments);
  if (parsed && (parsed->name == QLatin1String("--help") || parsed->name == QLatin1String("-h"))) {
    *out += Help();
    return kSucceeded;
  }
  const Result<std::vector<ExplorerAction>> checked =
      parsed ? Check(*parsed) : Result<std::vector<ExplorerAction>>(parsed.Failure());
  if (!checked) {
    AddLine(err, QStringLiteral("quarvel-test-bus: %1.").arg(checked.Error()));
    return kUsage;
  }
  const Command& command = *parsed;
  const std::vector<ExplorerAction>& actions = *checked;
  const QDir folder(command.folder);
  const BoardKinds kinds = StandardBoardKinds();
  const Result<BoardTable> read =
      ReadBoardTable(folder.filePath(QString::fromLatin1(BoardTable::kFileName)), kinds);
  if (!read) {
    AddLine(err, read.Error());
    return kUsage;
  }
  if (command.name == QLatin1String("boards")) return ListBoards(command.folder, *read, out);

  std::vector<BusCalls> batches;
  for (const ExplorerAction& action : actions) {
    Result<BusCalls> calls = ExplorerCalls(action);
    if (!calls) {
      AddLine(err, calls.Error());
      return kUsage;
    }
    batches.push_back(*calls);
  }
  StationBus bus(*read, kinds, std::make_unique<GpibTrace>(folder.absolutePath()));
  BoardLocks locks(folder.absolutePath());
  const int board = actions.front().board;
  const QDeadlineTimer give_up(kLockWaitMs);
  const bool held = locks.Hold(
      board, [&give_up] { return give_up.hasExpired(); },
      [board] {
        // Said at once, as the wait may be long.
        std::fprintf(stderr,
                     "quarvel-test-bus: waiting for board %d, which another program is using\n",
                     board);
        std::fflush(stderr);
      });
  if (!held) {
    AddLine(err, QStringLiteral("quarvel-test-bus: board %1 is still in use by another program "
                                "after %2 s; nothing was sent.")
                     .arg(board)
                     .arg(kLockWaitMs / 1000));
    return kCallFailed;
  }
  QString trace_problem;
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const BusOutcomes outcomes =
        DirectBus::MakeCalls(batches[i], bus, [&bus] { return bus.TakeTraceProblem(); });
    const ExplorerOutcome outcome = ReadOutcome(actions[i], batches[i], outcomes);
    for (const QString& record : outcome.records) AddLine(out, record);
    if (!outcome.trace_problem.isEmpty()) {
      AddLine(err,
              QString(outcome.trace_problem).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
    if (!outcome.ok) {
      for (const QString& line : outcome.report) AddLine(err, line);
      return kCallFailed;
    }
  }
  return kSucceeded;
}

}  // namespace bus_command_line
