#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>

#include "setup/SetupCommand.h"

// One run of quarvel-test-setup's command line, in-process: its exit status and what it printed.
struct CommandRun {
  int status = -1;
  QString out;
  QString err;
};

inline CommandRun RunSetup(const QStringList& arguments) {
  CommandRun run;
  QTextStream out(&run.out);
  QTextStream err(&run.err);
  run.status = setup_command::Run(arguments, out, err);
  return run;
}
