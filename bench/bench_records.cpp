// Figures for the test list and the record commands on stations with many tests: the start-up's
// OpenRecordStore, RefreshTestList and SelectTest, and the peak memory of a station holding
// 100,000 tests against one with an empty table.
//
//   bench_records             all figures (CPU and memory of the start-up come from child runs)
//   bench_records --memory    one child run: starts the station in the working directory, prints
//                             its CPU time in ms at the end of the start-up and VmHWM in kB

#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "core/records/RecordCatalog.h"
#include "core/settings/PasswordHash.h"
#include "support/ProcessFigures.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/RecordCommands.h"

namespace {

// Test IDs as a station collects them over the years: prefixes in either case, numbers, a few
// variants; stored in no particular order.
QList<CommandRecord> MakeTests(int count) {
  static const char* const kPrefixes[] = {"PSU", "dmm", "Scope", "FGEN", "load", "CAL"};
  std::mt19937 random(20240611);
  QList<CommandRecord> tests;
  tests.reserve(count);
  for (int i = 0; i < count; ++i) {
    const QString id = QStringLiteral("%1-%2-v%3")
                           .arg(QLatin1String(kPrefixes[random() % 6]))
                           .arg(i, 6, 10, QLatin1Char('0'))
                           .arg(random() % 4);
    tests.append({id, QStringLiteral("*RST;CONF:VOLT:DC 10"), QStringLiteral("READ?"),
                  QStringLiteral("Connect the probe to TP%1.").arg(i % 50)});
  }
  std::shuffle(tests.begin(), tests.end(), random);
  return tests;
}

// The password line of a station that starts in Programmer mode, as a hash: a clear one would be
// written back as its hash at start, which is no part of an ordinary start-up.
const QString& ProgrammerLine() {
  static const QString line = password_hash::Hash(QStringLiteral("916")).Value();
  return line;
}

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// CPU time of this thread, which other programs on a shared machine do not inflate as they do
// the wall clock.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The list lays its items out when the event loop next runs; that belongs to the rebuild.
void LetListSettle() { QCoreApplication::processEvents(); }

void BenchListing(int count) {
  StationDir dir;
  dir.WriteStation(MakeTests(count), ProgrammerLine());
  RunningStation station(dir.Folder());
  QElapsedTimer startup;
  startup.start();
  if (!station.Start()) qFatal("the station did not start");
  LetListSettle();
  const double startup_ms = Milliseconds(startup);
  QuarvilTest& window = station.window();
  RecordCatalog* commands = &station.station().Records().Commands();

  std::vector<double> open_ms;
  std::vector<double> refresh_ms;
  std::vector<double> refresh_cpu_ms;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer timer;
    timer.start();
    if (!station.station().Session().OpenRecordStore()) qFatal("the record store did not open");
    LetListSettle();
    open_ms.push_back(Milliseconds(timer));
    timer.restart();
    const double cpu_before = ThreadCpuMs();
    if (!commands->RefreshTestList()) qFatal("the list was not rebuilt");
    LetListSettle();
    refresh_cpu_ms.push_back(ThreadCpuMs() - cpu_before);
    refresh_ms.push_back(Milliseconds(timer));
  }
  if (Control<SortedListBox>(window, "lstTestIDs")->count() != count)
    qFatal("the list does not hold every test");
  std::printf(
      "%7d tests: start-up (shown, listed) %8.1f ms   OpenRecordStore median %8.1f ms   "
      "RefreshTestList median %8.1f ms (min %.1f; CPU median %.1f ms)\n",
      count, startup_ms, Median(open_ms), Median(refresh_ms),
      *std::min_element(refresh_ms.begin(), refresh_ms.end()), Median(refresh_cpu_ms));
}

void BenchSelect(int count) {
  StationDir dir;
  dir.WriteStation(MakeTests(count), ProgrammerLine());
  RunningStation station(dir.Folder());
  if (!station.Start()) qFatal("the station did not start");
  QuarvilTest& window = station.window();
  RecordCatalog* commands = &station.station().Records().Commands();

  std::mt19937 random(7);
  constexpr int kSelects = 2000;
  for (const bool typed : {false, true}) {
    std::vector<double> select_ms;
    for (int i = 0; i < kSelects; ++i) {
      if (typed)
        Control<TextBox>(window, "txtCommand(1)")->setText(QStringLiteral("READ? %1").arg(i));
      Control<SortedListBox>(window, "lstTestIDs")
          ->setCurrentRow(static_cast<int>(random() % count));
      QElapsedTimer timer;
      timer.start();
      commands->SelectTest();
      select_ms.push_back(Milliseconds(timer));
    }
    if (!station.dialogs.messages.isEmpty()) qFatal("a select asked something");
    std::printf("SelectTest on %d tests%s: median %.3f ms, slowest %.3f ms (%d selects)\n", count,
                typed ? ", storing a typed change first" : "", Median(select_ms),
                *std::max_element(select_ms.begin(), select_ms.end()), kSelects);
  }
}

double CpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct StartupCost {
  double cpu_ms = 0;      // the process up to a shown, listed station (Qt's own start included)
  long started_kb = 0;    // VmHWM then
  long refreshed_kb = 0;  // VmHWM after one RefreshTestList more
};

// One child run per figure, on a station made beforehand by this process: the child's figures
// hold the station's start-up alone, not the making of its database.
StartupCost ChildStartupCost(int count) {
  StationDir dir;
  dir.WriteStation(MakeTests(count), ProgrammerLine());
  QProcess child;
  child.setWorkingDirectory(dir.Root());
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--memory")});
  if (!child.waitForFinished(300000) || child.exitCode() != 0) qFatal("the memory run failed");
  const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
  if (figures.size() != 3) qFatal("the memory run printed no figures");
  return {figures[0].toDouble(), figures[1].toLong(), figures[2].toLong()};
}

// Starts the station in the working directory; prints its CPU time and peak memory.
int MemoryRun() {
  RunningStation station(StationFolder(QDir::currentPath()));
  if (!station.Start()) return 1;
  LetListSettle();
  const double cpu_ms = CpuMs();
  const long started_kb = process_figures::PeakMemoryKb();
  if (!station.station().Records().Commands().RefreshTestList()) {
    qFatal("the list was not rebuilt");
  }
  LetListSettle();
  std::printf("%.1f %ld %ld\n", cpu_ms, started_kb, process_figures::PeakMemoryKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 2 && args[1] == QLatin1String("--memory")) return MemoryRun();

  for (const int count : {1000, 10000, 100000}) BenchListing(count);
  BenchSelect(100000);
  // Three runs each, the median of each figure: the machine may be shared.
  std::vector<double> cpu[2], started[2], refreshed[2];
  for (int run = 0; run < 3; ++run) {
    for (const int full : {0, 1}) {
      const StartupCost cost = ChildStartupCost(full ? 100000 : 0);
      cpu[full].push_back(cost.cpu_ms);
      started[full].push_back(static_cast<double>(cost.started_kb));
      refreshed[full].push_back(static_cast<double>(cost.refreshed_kb));
    }
  }
  std::printf(
      "Start-up CPU (process, to a shown and listed station): empty table %.0f ms, "
      "100000 tests %.0f ms, difference %.0f ms\n",
      Median(cpu[0]), Median(cpu[1]), Median(cpu[1]) - Median(cpu[0]));
  std::printf(
      "Peak memory (VmHWM) after the start-up: empty table %.0f kB, 100000 tests %.0f kB, "
      "difference %.1f MB\n",
      Median(started[0]), Median(started[1]), (Median(started[1]) - Median(started[0])) / 1024.0);
  std::printf("Peak memory (VmHWM) after one RefreshTestList more: difference %.1f MB\n",
              (Median(refreshed[1]) - Median(refreshed[0])) / 1024.0);
  return 0;
}
