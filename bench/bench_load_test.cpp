// Load Test's own work per load: the three log lines, the reading of the slot boxes and the three
// driver calls, against the stand-in libgpib.so.0 through the real linux-gpib driver, with a short
// and a long actions log. Prints figures; asserts nothing.
//
// The stand-in is built by the tests (target stand_in_gpib); give its path as the first argument
// when it is not at ../tests/gpib/stand_in/libgpib.so.0 beside this program's folder.

#include "app/Station.h"
#include "core/bus/LinuxGpibDriver.h"
#include "ui/station/QuarvilTest.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWarmUpLoads = 100;
constexpr int kMeasuredLoads = 3000;

struct Figures {
  double median_us = 0;
  double mean_us = 0;
  double p99_us = 0;
};

Figures Summarise(std::vector<qint64> nanoseconds) {
  std::sort(nanoseconds.begin(), nanoseconds.end());
  double total = 0;
  for (const qint64 ns : nanoseconds) total += static_cast<double>(ns);
  const auto at = [&](double fraction) {
    return static_cast<double>(nanoseconds[static_cast<std::size_t>(
               fraction * static_cast<double>(nanoseconds.size() - 1))]) /
           1000.0;
  };
  return {at(0.5), total / static_cast<double>(nanoseconds.size()) / 1000.0, at(0.99)};
}

// The log as a long run leaves it: lines written by Load Test itself, cut to the wanted count.
void FillLog(QuarvilTest& w, int lines) {
  w.ClearReadings();
  for (int i = 0; i < lines; i += 3) w.cmdLoadTest->click();
  QListWidget* log = w.ReadingsList;
  while (log->count() > lines) delete log->takeItem(log->count() - 1);
  QCoreApplication::processEvents();
}

// Times loads one by one; after each, the three new lines are taken off again (untimed) so that
// the log keeps its size. With redraw, the list's pending layout and painting count too.
Figures TimeLoads(QuarvilTest& w, int count, bool with_redraw) {
  std::vector<qint64> times;
  times.reserve(static_cast<std::size_t>(count));
  QElapsedTimer timer;
  for (int i = 0; i < count; ++i) {
    timer.start();
    w.cmdLoadTest->click();
    if (with_redraw) QCoreApplication::processEvents();
    times.push_back(timer.nsecsElapsed());
    for (int line = 0; line < 3; ++line) delete w.ReadingsList->takeItem(0);
  }
  QCoreApplication::processEvents();
  return Summarise(std::move(times));
}

void Print(const char* what, int log_lines, const Figures& f) {
  std::printf("%-22s log %6d lines: median %8.1f us  mean %8.1f us  p99 %8.1f us\n", what,
              log_lines, f.median_us, f.mean_us, f.p99_us);
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString library =
      argc > 1 ? QString::fromLocal8Bit(argv[1])
               : QDir(QCoreApplication::applicationDirPath())
                     .filePath(QStringLiteral("../tests/gpib/stand_in/libgpib.so.0"));
  if (!QFile::exists(library)) {
    std::fprintf(stderr, "No stand-in library at %s: build target stand_in_gpib first.\n",
                 qPrintable(library));
    return 1;
  }

  StationDir dir;
  dir.WriteDatabase({{"DMM-01", "*RST;*CLS", "CONF:VOLT:DC 10,0.001", "Connect the leads"}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
  ScriptedDialogs dialogs;
  LinuxGpibDriver driver(QFile::encodeName(QFileInfo(library).absoluteFilePath()));
  Station station(dialogs, driver);
  station.Show();
  QuarvilTest& w = station.Window();
  if (!QTest::qWaitForWindowActive(&w) ||
      !QTest::qWaitFor([&w] { return w.ChkProgStarted->isChecked(); })) {
    std::fprintf(stderr, "The station did not start.\n");
    return 1;
  }

  std::printf("Load Test against the stand-in libgpib.so.0 (%d loads each)\n", kMeasuredLoads);
  for (const bool with_redraw : {false, true}) {
    for (const int log_lines : {10, 10000}) {
      FillLog(w, log_lines);
      TimeLoads(w, kWarmUpLoads, with_redraw);
      const Figures figures = TimeLoads(w, kMeasuredLoads, with_redraw);
      Print(with_redraw ? "load + list redraw" : "load", log_lines, figures);
    }
  }
  if (!dialogs.messages.isEmpty()) {
    std::fprintf(stderr, "Unexpected message: %s\n", qPrintable(dialogs.messages.first().text));
    return 1;
  }
  return 0;
}
