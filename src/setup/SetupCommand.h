#pragma once

#include <QStringList>

class QTextStream;

// The command line of quarvel-test-setup: one station directory to make, or --help.
namespace setup_command {

inline constexpr const char* kProgram = "quarvel-test-setup";

enum ExitCode { kDone = 0, kFailed = 1, kWrongCall = 2 };

// Runs the command for its arguments (without the program name): what it made goes to out,
// complaints to err. Returns the exit status.
int Run(const QStringList& arguments, QTextStream& out, QTextStream& err);

QString HelpText();

}  // namespace setup_command
