// The floor of the empty start's benchmark: a Qt program that shows a bare window and nothing
// else, linked with Qt Widgets alone, so that it loads no library the station needs beyond Qt's.
// Prints its processor time and peak memory from its start until the window is shown:
// "cpu_ms peak_kb".
//
//   bare-qt-window          an empty window
//   bare-qt-window text     the same with one line of text

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>
#include <QWindow>
#include <cstdio>

#include "support/ProcessFigures.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QWidget window;
  window.resize(640, 480);
  if (app.arguments().contains(QStringLiteral("text"))) {
    new QLabel(QStringLiteral("Quarvel Test"), &window);
  }
  window.show();
  QElapsedTimer waited;
  waited.start();
  while (!window.windowHandle()->isExposed()) {
    if (waited.hasExpired(5000)) return 1;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  QCoreApplication::processEvents();
  std::printf("%.2f %ld\n", process_figures::ProcessCpuMs(), process_figures::PeakMemoryKb());
  return 0;
}
