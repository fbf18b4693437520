// Renders the main window of the example station (examples/station), started offscreen as a user
// would find it, into a PNG: the picture at the top of the README. scripts/render-screenshot.sh
// runs it into docs/main-window.png.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "support/RunningStation.h"
#include "support/StationDir.h"

namespace {

QByteArray ReadExample(const QString& name) {
  QFile file(QStringLiteral(QUARVEL_SOURCE_DIR "/examples/station/") + name);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "render_main_window: cannot read %s\n", qPrintable(file.fileName()));
    std::exit(1);
  }
  return file.readAll();
}

// The example station as scripts/run-example.sh makes it, in a temporary directory.
void WriteExampleStation(const StationDir& dir) {
  for (const char* name : {"CommandsParams.ini", "CommandsPos.ini", "GpibBoards.ini",
                           "QuarvelHelp.txt", "QuarvelTest.project"}) {
    dir.Write(QString::fromLatin1(name), ReadExample(QString::fromLatin1(name)));
  }
  dir.ExecuteSql(QString::fromUtf8(ReadExample(QStringLiteral("Commands.sql"))));
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Usage: render_main_window OUTPUT.png\n");
    return 2;
  }
  // A name relative to the working directory the tool was started in.
  const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();

  StationDir dir;
  WriteExampleStation(dir);
  RunningStation station(dir.Folder());
  if (!station.Start()) {
    std::fprintf(stderr, "render_main_window: the example station did not start\n");
    return 1;
  }
  for (const ScriptedDialogs::Shown& shown : station.dialogs.messages) {
    std::fprintf(stderr, "render_main_window: the station said: %s\n", qPrintable(shown.text));
    return 1;
  }
  const QPixmap picture = station.window().grab();
  if (picture.isNull() || !picture.save(output, "PNG")) {
    std::fprintf(stderr, "render_main_window: cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("%s: %dx%d\n", qPrintable(output), picture.width(), picture.height());
  return 0;
}
