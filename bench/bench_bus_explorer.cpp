// The bus tools' own cost on a simulated board, where the bus itself costs nothing: a scan of
// addresses 1 to 30 and a query, each made as quarvel-test-bus makes it (the calls planned, made
// through the station's bus with its trace, and read back), per action and per driver call. Then
// the whole program for one query: quarvel-test-bus started, run and ended, in CPU time (user and
// system) of the child processes. Prints figures; asserts nothing.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "core/bus/BoardTable.h"
#include "core/bus/BusPort.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/explorer/BusExplorer.h"

namespace {

constexpr int kMeasured = 2000;
constexpr int kProcesses = 20;

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

void Measure(const char* name, StationBus& bus, const ExplorerAction& action) {
  const BusCalls calls = ExplorerCalls(action).Value();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < kMeasured; ++i) {
    const ExplorerOutcome outcome = ReadOutcome(action, calls, DirectBus::MakeCalls(calls, bus));
    if (!outcome.ok) std::printf("%s failed\n", name);
  }
  const double micros = static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kMeasured;
  std::printf("%-28s %8.2f us per action, %6.2f us per driver call (%zu calls)\n", name, micros,
              micros / static_cast<double>(calls.size()), calls.size());
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  QTemporaryDir station;
  QFile table(station.filePath(QStringLiteral("GpibBoards.ini")));
  if (!table.open(QIODevice::WriteOnly)) return 1;
  table.write("0=simulated instruments=5,7\n");
  table.close();
  const BoardKinds kinds = StandardBoardKinds();
  const Result<BoardTable> read = ReadBoardTable(table.fileName(), kinds);
  if (!read) return 1;

  for (const bool traced : {false, true}) {
    StationBus bus(*read, kinds, traced ? std::make_unique<GpibTrace>(station.path()) : nullptr);
    std::printf("%s\n", traced ? "with the trace (GpibTrace.csv):" : "without the trace:");
    Measure("  scan 1-30", bus, {ExplorerAction::Kind::kScan, 0, 0, {}});
    Measure("  query 5 *IDN?", bus, {ExplorerAction::Kind::kQuery, 0, 5, QStringLiteral("*IDN?")});
  }

  const double cpu_before = ChildCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  for (int i = 0; i < kProcesses; ++i) {
    QProcess process;
    process.start(QStringLiteral(QUARVEL_TEST_BUS),
                  {QStringLiteral("-C"), station.path(), QStringLiteral("query"),
                   QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("*IDN?")});
    process.waitForFinished();
  }
  std::printf("quarvel-test-bus query, whole process: %.1f ms CPU, %.1f ms wall, per run\n",
              (ChildCpuSeconds() - cpu_before) * 1000.0 / kProcesses,
              static_cast<double>(wall.elapsed()) / kProcesses);
  return 0;
}
