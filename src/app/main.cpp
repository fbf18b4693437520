#include <QApplication>
#include <QDir>
#include <QMessageBox>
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
  // The launcher's own failures, which a start from the desktop's menu would otherwise lose.
  if (const QStringList arguments = QApplication::arguments();
      arguments.size() == 3 && arguments[1] == QLatin1String("--show-error")) {
    QMessageBox::critical(nullptr, QStringLiteral("Quarvel Test"), arguments[2]);
    return 1;
  }

  QtDialogs dialogs;
  // The station's files are those of the folder it is started in.
  Station station(dialogs, StandardBoardKinds(), StationFolder(QDir::currentPath()));
  QObject::connect(
      &station.Window(), &QuarvilTest::StartupFailed, &app, [] { QCoreApplication::exit(1); },
      Qt::QueuedConnection);
  station.Show();
  return QApplication::exec();
}
