#pragma once

#include <QStringList>

class QIODevice;

// The command line of quarvel-test-library: export, import and the change history of the tests of
// a station, outside the window.
namespace library_command {

inline constexpr const char* kProgram = "quarvel-test-library";

enum ExitCode { kDone = 0, kFailed = 1, kWrongCall = 2 };

// Where the command reads a file given as "-" and the answer to a confirmation (in), writes its
// results (out) and its complaints and questions (err).
struct Streams {
  QIODevice& in;
  QIODevice& out;
  QIODevice& err;
};

// Runs the command for its arguments (without the program name). Returns the exit status.
int Run(const QStringList& arguments, const Streams& streams);

QString HelpText();

}  // namespace library_command
