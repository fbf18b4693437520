#include <QCoreApplication>
#include <QTextStream>
#include <csignal>
#include <cstdio>

#include "setup/SetupCommand.h"

int main(int argc, char* argv[]) {
  // A write to a pipe or socket whose reader has gone fails with EPIPE, which the writer reports,
  // instead of ending the program with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  return setup_command::Run(QCoreApplication::arguments().mid(1), out, err);
}
