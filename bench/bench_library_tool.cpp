// Figures for quarvel-test-library on a station of 100,000 tests: export to a file, import into a
// new station (every test added, each with its history row), the same import again (every test
// unchanged) and an import that changes every test. Each is run in-process on real SQLite files;
// the median of three runs is printed.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

#include "library/LibraryCommand.h"
#include "support/Backends.h"
#include "support/StationDir.h"

namespace {

constexpr int kTests = 100000;

QList<CommandRecord> MakeTests(int count) {
  static const char* const kPrefixes[] = {"PSU", "dmm", "Scope", "FGEN", "load", "CAL"};
  QList<CommandRecord> tests;
  tests.reserve(count);
  for (int i = 0; i < count; ++i) {
    tests.append(
        {QStringLiteral("%1-%2")
             .arg(QLatin1String(kPrefixes[i % 6]))
             .arg(i, 6, 10, QLatin1Char('0')),
         QStringLiteral("*RST;CONF:VOLT:DC 10,\"AUTO\""), QStringLiteral("READ?"),
         QStringLiteral("Connect the probe to TP%1.\r\nThen press Load Test.").arg(i % 50)});
  }
  return tests;
}

int Run(const StationDir& station, const QStringList& arguments) {
  QByteArray in, out, err;
  QBuffer in_buffer(&in), out_buffer(&out), err_buffer(&err);
  in_buffer.open(QIODevice::ReadOnly);
  out_buffer.open(QIODevice::WriteOnly);
  err_buffer.open(QIODevice::WriteOnly);
  const int status =
      library_command::Run(QStringList{QStringLiteral("--station"), station.Root()} + arguments,
                           {in_buffer, out_buffer, err_buffer});
  if (status != 0) std::fprintf(stderr, "%s\n", err.constData());
  return status;
}

double CpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Times step three times, each after prepare (untimed); prints the median of the elapsed time
// and of the CPU time of this process (on a busy machine the elapsed time includes waiting for a
// processor).
void Measure(const char* what, const std::function<void()>& prepare,
             const std::function<void()>& step) {
  std::vector<double> elapsed;
  std::vector<double> cpu;
  for (int i = 0; i < 3; ++i) {
    prepare();
    QElapsedTimer timer;
    const double cpu_start = CpuMs();
    timer.start();
    step();
    elapsed.push_back(timer.nsecsElapsed() / 1e6);
    cpu.push_back(CpuMs() - cpu_start);
  }
  std::sort(elapsed.begin(), elapsed.end());
  std::sort(cpu.begin(), cpu.end());
  std::printf("%-52s median %8.1f ms elapsed, %8.1f ms CPU (elapsed runs %.1f, %.1f, %.1f)\n", what,
              elapsed[1], cpu[1], elapsed[0], elapsed[1], elapsed[2]);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // With --postgresql the station keeps its tests in a library on the test server that
  // tests/support/pg-server.sh started (QUARVEL_PG_SERVER_DIR names it).
  if (app.arguments().contains(QStringLiteral("--postgresql"))) {
    const QString cannot_run = test_backend::Select(Backend::Postgres);
    if (!cannot_run.isEmpty()) {
      std::fprintf(stderr, "%s\n", qPrintable(cannot_run));
      return 1;
    }
    std::printf("store: a shared test library on the test server\n");
  }
  const QList<CommandRecord> tests = MakeTests(kTests);
  QTemporaryDir files;
  const QString exported = files.filePath(QStringLiteral("library.csv"));
  const QString changed = files.filePath(QStringLiteral("changed.csv"));

  StationDir station;
  station.WriteStation(tests);
  Measure(
      "export of 100000 tests to a file", [] {},
      [&] {
        Run(station, {QStringLiteral("export"), exported});
      });
  {
    // Every test with other instructions, for the import that changes them all.
    QFile file(exported);
    file.open(QIODevice::ReadOnly);
    QByteArray bytes = file.readAll();
    bytes.replace("Then press Load Test.", "Then press Load Test twice.");
    QFile out(changed);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
  }
  std::printf("file size: %.1f MB\n", QFileInfo(exported).size() / 1e6);

  Measure(
      "import of 100000 tests into a new station", [&] { station.WriteStation({}); },
      [&] {
        Run(station, {QStringLiteral("import"), exported});
      });
  Measure(
      "import of the same 100000 tests again (unchanged)", [] {},
      [&] {
        Run(station, {QStringLiteral("import"), exported});
      });
  Measure(
      "import changing all 100000 tests", [&] { station.WriteStation(tests); },
      [&] {
        Run(station, {QStringLiteral("import"), changed});
      });
  Measure(
      "import --dry-run of 100000 tests", [&] { station.WriteStation({}); },
      [&] {
        Run(station, {QStringLiteral("import"), QStringLiteral("--dry-run"), exported});
      });
  return 0;
}
