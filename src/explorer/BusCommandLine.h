#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// quarvel-test-bus's command line, without the window: finds the instruments on a station's
// boards and talks to them, through the station's own board table, drivers, trace and board
// locks. Output is UTF-8 with LF line ends, one tab-separated record a line.
namespace bus_command_line {

enum ExitStatus { kSucceeded = 0, kCallFailed = 1, kUsage = 2 };

// How long a command waits for a board another program is using before it gives up.
constexpr int kLockWaitMs = 30000;

// The commands with one example each, for --help.
QString Help();

// The station folder when the arguments name no command (none, or only "-C DIR"): on a display
// the program then opens the Bus Explorer window there. Nothing when they name a command, ask
// for help, or are wrong, which Run answers.
std::optional<QString> WindowFolder(const QStringList& arguments);

// Runs the command the arguments give; records go to `out`, reports and messages to `err`.
int Run(const QStringList& arguments, QString* out, QString* err);

}  // namespace bus_command_line
