#include <QCoreApplication>
#include <QFile>
#include <csignal>

#include "library/LibraryCommand.h"

int main(int argc, char* argv[]) {
  // A write to a pipe or socket whose reader has gone fails with EPIPE, which the writer reports,
  // instead of ending the program with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
  QFile in;
  QFile out;
  QFile err;
  if (!in.open(0, QIODevice::ReadOnly) || !out.open(1, QIODevice::WriteOnly) ||
      !err.open(2, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return library_command::kFailed;
  }
  const int status = library_command::Run(QCoreApplication::arguments().mid(1), {in, out, err});
  // Standard output is written at the end: a full disk or a reader that left is heard of here.
  if (!out.flush()) {
    err.write(QStringLiteral("%1: standard output could not be written: %2.\n")
                  .arg(QLatin1String(library_command::kProgram), out.errorString())
                  .toUtf8());
    return library_command::kFailed;
  }
  return status;
}
