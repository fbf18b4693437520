// Figures for the test list and the record commands on stations with many tests: the start-up's
// OpenRecordStore, RefreshTestList and SelectTest, and the peak memory of a station holding
// 100,000 tests against one with an empty table.
//
//   bench_records               all figures (the memory figures come from two child runs)
//   bench_records --memory N    one child run: starts a station over N tests, prints VmHWM in kB

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "ui/station/RecordCommands.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

namespace {

// Test IDs as a station collects them over the years: prefixes in either case, numbers, a few
// variants; stored in no particular order.
QList<TestRecord> MakeTests(int count) {
  static const char* const kPrefixes[] = {"PSU", "dmm", "Scope", "FGEN", "load", "CAL"};
  std::mt19937 random(20240611);
  QList<TestRecord> tests;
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

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The list lays its items out when the event loop next runs; that belongs to the rebuild.
void LetListSettle() { QCoreApplication::processEvents(); }

long PeakMemoryKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return -1;
}

void BenchListing(int count) {
  StationDir dir;
  dir.WriteStation(MakeTests(count), QStringLiteral("916"));
  RunningStation station;
  QElapsedTimer startup;
  startup.start();
  if (!station.Start()) qFatal("the station did not start");
  LetListSettle();
  const double startup_ms = Milliseconds(startup);
  QuarvilTest& window = station.window();
  auto* commands = window.findChild<RecordCommands*>();

  std::vector<double> open_ms;
  std::vector<double> refresh_ms;
  for (int run = 0; run < 5; ++run) {
    QElapsedTimer timer;
    timer.start();
    window.OpenRecordStore();
    LetListSettle();
    open_ms.push_back(Milliseconds(timer));
    timer.restart();
    commands->RefreshTestList();
    LetListSettle();
    refresh_ms.push_back(Milliseconds(timer));
  }
  if (window.lstTestIDs->count() != count) qFatal("the list does not hold every test");
  std::printf(
      "%7d tests: start-up (shown, listed) %8.1f ms   OpenRecordStore median %8.1f ms   "
      "RefreshTestList median %8.1f ms (min %.1f)\n",
      count, startup_ms, Median(open_ms), Median(refresh_ms),
      *std::min_element(refresh_ms.begin(), refresh_ms.end()));
}

void BenchSelect(int count) {
  StationDir dir;
  dir.WriteStation(MakeTests(count), QStringLiteral("916"));
  RunningStation station;
  if (!station.Start()) qFatal("the station did not start");
  QuarvilTest& window = station.window();
  auto* commands = window.findChild<RecordCommands*>();

  std::mt19937 random(7);
  constexpr int kSelects = 2000;
  for (const bool typed : {false, true}) {
    std::vector<double> select_ms;
    for (int i = 0; i < kSelects; ++i) {
      if (typed) window.txtCommand[1]->setText(QStringLiteral("READ? %1").arg(i));
      window.lstTestIDs->setCurrentRow(static_cast<int>(random() % count));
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

long ChildPeakMemoryKb(int count) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--memory"), QString::number(count)});
  if (!child.waitForFinished(300000) || child.exitCode() != 0) qFatal("the memory run failed");
  return child.readAllStandardOutput().trimmed().toLong();
}

int MemoryRun(int count) {
  StationDir dir;
  dir.WriteStation(MakeTests(count), QStringLiteral("916"));
  RunningStation station;
  if (!station.Start()) return 1;
  LetListSettle();
  station.window().findChild<RecordCommands*>()->RefreshTestList();
  LetListSettle();
  std::printf("%ld\n", PeakMemoryKb());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args[1] == QLatin1String("--memory")) return MemoryRun(args[2].toInt());

  for (const int count : {1000, 10000, 100000}) BenchListing(count);
  BenchSelect(100000);
  const long empty_kb = ChildPeakMemoryKb(0);
  const long full_kb = ChildPeakMemoryKb(100000);
  std::printf("Peak memory (VmHWM): empty table %ld kB, 100000 tests %ld kB, difference %.1f MB\n",
              empty_kb, full_kb, (full_kb - empty_kb) / 1024.0);
  return 0;
}
