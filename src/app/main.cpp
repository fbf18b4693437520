#include <QApplication>
#include <QDir>

#include "app/Station.h"
#include "core/bus/StandardBoardKinds.h"
#include "ui/station/QuarvilTest.h"
#include "ui/toolkit/QtDialogs.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuarvelTest"));

  QtDialogs dialogs;
  // The station's files are those of the folder it is started in.
  Station station(dialogs, StandardBoardKinds(), StationFolder(QDir::currentPath()));
  QObject::connect(
      &station.Window(), &QuarvilTest::StartupFailed, &app, [] { QCoreApplication::exit(1); },
      Qt::QueuedConnection);
  station.Show();
  return QApplication::exec();
}
