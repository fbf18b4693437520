// Figures for the window while the record store keeps a command waiting: the largest gap between
// two timeouts of a 5 ms timer on the window's thread, from the click that starts the command to
// its report, with the library's server process stopped, with the library and with a SQLite file
// locked by another program; and what the quick calls pay for crossing to the store thread and
// back: an empty call, and Select Test on a SQLite file.
//
// It starts a private PostgreSQL server of its own with tests/support/pg-server.sh (Debian's
// postgresql package), and stops it at the end.

#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include "PrivateServer.h"
#include "RecordTestHelpers.h"
#include "core/records/StoreThread.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"

using namespace records_test;

namespace {

enum class Hold { ServerStopped, LibraryLocked, FileLocked };

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

pid_t StationServerProcess(const StationDir& dir) {
  const QStringList pids = dir.Library()->Column(
      QStringLiteral(R"(SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND )"
                     R"(application_name = 'quarvel-test' AND query NOT ILIKE 'LISTEN%')"));
  if (pids.size() != 1) qFatal("the station does not hold one connection to its library");
  return pids.front().toInt();
}

void BenchHeldStore(Hold hold, const char* what) {
  test_backend::Use(hold == Hold::FileLocked ? Backend::Sqlite : Backend::Postgres);
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  TypeChangeIntoB(w);

  std::optional<HeldLock> lock;
  pid_t stopped = 0;
  if (hold == Hold::ServerStopped) {
    stopped = StationServerProcess(dir);
    ::kill(stopped, SIGSTOP);
  } else {
    lock.emplace(hold == Hold::FileLocked ? dir.Path("Commands.db") : dir.Library()->Uri(), false);
  }
  int ticks = 0;
  double largest_gap = 0;
  QElapsedTimer since_tick;
  QTimer ping;
  ping.setInterval(5);
  ping.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ping, &QTimer::timeout, [&] {
    ++ticks;
    largest_gap = std::max(largest_gap, Milliseconds(since_tick));
    since_tick.restart();
  });
  QElapsedTimer command;
  ping.start();
  since_tick.start();
  command.start();
  ClickRow(w, RowOf(w, "A"));
  const double command_ms = Milliseconds(command);
  largest_gap = std::max(largest_gap, Milliseconds(since_tick));
  ping.stop();
  if (stopped != 0) ::kill(stopped, SIGCONT);
  lock.reset();
  if (station->dialogs.messages.size() != 1) qFatal("the store was not reported as failed");
  std::printf("%s: command %.0f ms to its report; 5 ms timer fired %d times, largest gap %.1f ms\n",
              what, command_ms, ticks, largest_gap);
}

void BenchQuickSelect() {
  test_backend::Use(Backend::Sqlite);
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  constexpr int kSelects = 400;
  std::vector<double> times;
  for (int i = 0; i < kSelects; ++i) {
    QElapsedTimer timer;
    timer.start();
    ClickRow(w, RowOf(w, i % 2 == 0 ? "A" : "C"));
    times.push_back(Milliseconds(timer));
  }
  std::sort(times.begin(), times.end());
  std::printf("Select Test by click on a SQLite file: median %.3f ms, slowest %.3f ms (%d)\n",
              times[times.size() / 2], times.back(), kSelects);
}

// What crossing to the store thread and back costs a call that does nothing.
void BenchCrossing() {
  StoreThread thread;
  constexpr int kCalls = 20000;
  std::vector<double> times;
  times.reserve(kCalls);
  int made = 0;
  for (int i = 0; i < kCalls; ++i) {
    QElapsedTimer timer;
    timer.start();
    made += thread.Run([] { return 1; });
    times.push_back(timer.nsecsElapsed() / 1e3);
  }
  std::sort(times.begin(), times.end());
  std::printf(
      "One empty call through the store thread: median %.1f us, 99th percentile %.1f us (%d)\n",
      times[times.size() / 2], times[times.size() * 99 / 100], made);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  BenchCrossing();
  BenchQuickSelect();
  BenchHeldStore(Hold::FileLocked, "SQLite file locked by another program");
  const PrivateServer server;
  if (!server.Started()) {
    std::printf("no PostgreSQL server: %s\n", qPrintable(pg_test_server::Unavailable()));
    return 0;
  }
  BenchHeldStore(Hold::LibraryLocked, "Library locked by another program");
  BenchHeldStore(Hold::ServerStopped, "Library server process stopped (SIGSTOP)");
  return 0;
}
