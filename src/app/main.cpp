#include "ui/toolkit/QtDialogs.h"
#include "app/Station.h"
#include "core/bus/LinuxGpibDriver.h"
#include "ui/station/QuarvilTest.h"

#include <QApplication>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QuarvelTest"));

  QtDialogs dialogs;
  LinuxGpibDriver driver;
  Station station(dialogs, driver);
  QObject::connect(&station.Window(), &QuarvilTest::StartupFailed, &app,
                   [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  station.Show();
  return QApplication::exec();
}
