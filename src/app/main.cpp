#include <QApplication>
#include <csignal>

#include "app/Station.h"
#include "core/bus/StandardBoardKinds.h"
#include "ui/station/QuarvilTest.h"
#include "ui/toolkit/QtDialogs.h"

int main(int argc, char* argv[]) {
  // A write to a pipe or socket whose reader has gone fails with EPIPE, which the writer reports,
  // instead of ending the program with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuarvelTest"));

  QtDialogs dialogs;
  Station station(dialogs, StandardBoardKinds());
  QObject::connect(
      &station.Window(), &QuarvilTest::StartupFailed, &app, [] { QCoreApplication::exit(1); },
      Qt::QueuedConnection);
  station.Show();
  return QApplication::exec();
}
