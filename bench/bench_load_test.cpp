// Load Test's own work per load on a simulated board: taking the shown texts, the three log
// lines, the hand-off of the calls to the bus worker thread and back, the three driver calls and
// their rows in the bus trace (GpibTrace.csv, flushed per row), with a short and a long actions
// log. Prints figures; asserts nothing.
//
//   bench_load_test                    3000 timed loads with a 10-line and a 10,000-line log
//                                      (each grows by up to 93 lines in a run of loads)
//   bench_load_test LOADS LINES...     LOADS timed loads with each log length given (for a
//                                      profiler's run: valgrind --tool=callgrind
//                                      --toggle-collect='*TimedLoad*' bench_load_test 200 10)
//
// The window is shown, as the operator has it, and Qt lays out and paints it on its own timing:
// each timed load ends once the events it left behind (the repaints, the scroll bars' showing)
// have been handled. "wall" is the time from the click until then, waits
// for the worker thread included; "cpu" is the processor time the whole station (both threads)
// spent on it; "window" is the part of it spent on the window's thread (the rest is the bus
// worker's calls and the load's record, written durably on a thread of its own); "click" is the
// part on the window's thread up to the hand-off (the texts taken, the log lines inserted, the
// calls handed to the worker).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "app/Station.h"
#include "core/bus/StandardBoardKinds.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/ActionsLogView.h"
#include "ui/station/LoadTest.h"
#include "ui/station/QuarvilTest.h"

namespace {

constexpr int kWarmUpLoads = 100;
constexpr int kMeasuredLoads = 3000;
constexpr int kShortLog = 10;
constexpr int kLongLog = 10000;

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

qint64 CpuNanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

qint64 click_ns = 0;

// One load from the click until it is over, waiting for the worker's answer in the event loop.
void LoadOnce(QuarvilTest& w, const LoadTest& load_test) {
  QElapsedTimer timer;
  timer.start();
  Control<QPushButton>(w, "cmdLoadTest")->click();
  click_ns = timer.nsecsElapsed();
  while (load_test.Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  // The repaints the load asked for, as the event loop would run them next.
  QCoreApplication::processEvents();
}

// Takes the oldest lines off until the log holds the wanted count, and lets the log paint, which
// one pass of the event loop would leave for the next load.
void TrimLog(QuarvilTest& w, int lines) {
  ActionsLogView* log = Control<ActionsLogView>(w, "ReadingsList");
  if (log->count() > lines) log->model()->removeRows(lines, log->count() - lines);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// The log as a long run leaves it: lines written by Load Test itself, cut to the wanted count.
void FillLog(QuarvilTest& w, const LoadTest& load_test, int lines) {
  w.ClearReadings();
  for (int i = 0; i < lines; i += 3) LoadOnce(w, load_test);
  TrimLog(w, lines);
}

// Times loads one by one, in runs of kRunLoads made one after the other as the operator makes
// them, each adding its three lines to the log. Between runs the log is cut back to its length
// (untimed), and the first load after that is not timed: the first change to a list that lost
// lines repaints its scroll bar too, which a station, whose log only grows, does not meet.
struct LoadFigures {
  Figures wall;
  Figures cpu;
  Figures window;
  Figures click;
};

constexpr int kRunLoads = 30;

struct LoadTimes {
  qint64 wall_ns = 0;
  qint64 cpu_ns = 0;
  qint64 window_ns = 0;
};

// One timed load; a function of its own, for a profiler to take alone.
[[gnu::noinline]] LoadTimes TimedLoad(QuarvilTest& w, const LoadTest& load_test) {
  QElapsedTimer timer;
  const qint64 cpu_before = CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID);
  const qint64 window_before = CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID);
  timer.start();
  LoadOnce(w, load_test);
  return {timer.nsecsElapsed(), CpuNanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_before,
          CpuNanoseconds(CLOCK_THREAD_CPUTIME_ID) - window_before};
}

LoadFigures TimeLoads(QuarvilTest& w, const LoadTest& load_test, int count, int log_lines) {
  std::vector<qint64> wall;
  std::vector<qint64> cpu;
  std::vector<qint64> window;
  std::vector<qint64> click;
  wall.reserve(static_cast<std::size_t>(count));
  cpu.reserve(static_cast<std::size_t>(count));
  window.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (i % kRunLoads == 0) {
      TrimLog(w, log_lines);
      LoadOnce(w, load_test);
    }
    const LoadTimes times = TimedLoad(w, load_test);
    wall.push_back(times.wall_ns);
    cpu.push_back(times.cpu_ns);
    window.push_back(times.window_ns);
    click.push_back(click_ns);
  }
  TrimLog(w, log_lines);
  return {Summarise(std::move(wall)), Summarise(std::move(cpu)), Summarise(std::move(window)),
          Summarise(std::move(click))};
}

void Print(const char* what, int log_lines, const Figures& f) {
  std::printf("%-6s log %6d lines: median %8.1f us  mean %8.1f us  p99 %8.1f us\n", what, log_lines,
              f.median_us, f.mean_us, f.p99_us);
}

}  // namespace

int main(int argc, char* argv[]) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  StationDir dir;
  dir.WriteDatabase({{"DMM-01", "*RST;*CLS", "CONF:VOLT:DC 10,0.001", "Connect the leads"}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
  dir.Write(QStringLiteral("GpibBoards.ini"), "0=simulated\r\n1=simulated\r\n2=simulated\r\n");
  ScriptedDialogs dialogs;
  Station station(dialogs, StandardBoardKinds(), dir.Folder());
  station.Show();
  QuarvilTest& w = station.Window();
  if (!QTest::qWaitForWindowActive(&w) ||
      !QTest::qWaitFor([&w] { return Control<QCheckBox>(w, "ChkProgStarted")->isChecked(); })) {
    std::fprintf(stderr, "The station did not start.\n");
    return 1;
  }
  const LoadTest& load_test = station.Load();

  const QStringList args = QCoreApplication::arguments();
  const int loads = args.size() > 1 ? args[1].toInt() : kMeasuredLoads;
  std::vector<int> log_lengths;
  for (qsizetype i = 2; i < args.size(); ++i) log_lengths.push_back(args[i].toInt());
  if (log_lengths.empty()) log_lengths = {kShortLog, kLongLog};
  if (loads <= 0) {
    std::fprintf(stderr, "usage: bench_load_test [LOADS [LOG_LINES...]]\n");
    return 2;
  }

  std::printf("Load Test on a simulated board, traced, calls on the bus worker (%d loads each)\n",
              loads);
  std::printf("window shown, laid out and painted by Qt:\n");
  for (const int log_lines : log_lengths) {
    FillLog(w, load_test, log_lines);
    TimeLoads(w, load_test, kWarmUpLoads, log_lines);
    const LoadFigures figures = TimeLoads(w, load_test, loads, log_lines);
    Print("wall", log_lines, figures.wall);
    Print("cpu", log_lines, figures.cpu);
    Print("window", log_lines, figures.window);
    Print("click", log_lines, figures.click);
  }
  if (!dialogs.messages.isEmpty()) {
    std::fprintf(stderr, "Unexpected message: %s\n", qPrintable(dialogs.messages.first().text));
    return 1;
  }
  return 0;
}
