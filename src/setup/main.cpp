#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "setup/SetupCommand.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QTextStream out(stdout);
  QTextStream err(stderr);
  return setup_command::Run(QCoreApplication::arguments().mid(1), out, err);
}
