// The empty station's start-up against the floor it stands on: a bare Qt window. Each figure
// comes from a child process of its own, the median of several runs: its processor time and its
// peak memory (VmHWM) from the program's start until its window is shown (and, for the station,
// started). The station is the empty one that the set-up makes, its password the start password
// "916" as a hash with its mark; beside it, the same station whose hash carries no mark (as an
// older station wrote it), which the start-up checks once. A third floor, the bare window with one
// line of text, shows what any window that draws text pays before it is shown: the font
// configuration read and the first font opened.
//
// The floors run in a program of their own (bare-qt-window), linked with Qt Widgets alone: a bare
// window inside this program would load every library the station links (the PostgreSQL client
// and its own, SQLite, libsodium, Qt's network and serial port modules) and so pay most of the
// station's loading cost in the floor. The station runs as this program's child, which links what
// the station links and the test helpers.
//
//   bench_empty_start                  all figures
//   bench_empty_start --child          one start of the station in the working directory;
//                                      prints "cpu_ms peak_kb"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/settings/StationSettings.h"
#include "support/ProcessFigures.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

namespace {

constexpr int kRuns = 7;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

int StationChild() {
  // The child is started in the station folder and takes it, as the station does.
  RunningStation station(StationFolder(QDir::currentPath()));
  if (!station.Start()) return 1;
  QCoreApplication::processEvents();
  std::printf("%.2f %ld\n", process_figures::ProcessCpuMs(), process_figures::PeakMemoryKb());
  return 0;
}

struct Cost {
  double cpu_ms = 0;
  double peak_kb = 0;
};

// The median cost of the kind over several runs in the folder; before each run, prepare() puts
// the folder's files as they are to be.
template <typename Prepare>
Cost Measure(const StationDir& dir, const QString& program, const QStringList& args,
             Prepare prepare) {
  std::vector<double> cpu;
  std::vector<double> peak;
  for (int run = 0; run < kRuns; ++run) {
    prepare();
    QProcess child;
    child.setWorkingDirectory(dir.Root());
    child.start(program, args);
    if (!child.waitForFinished(120000) || child.exitCode() != 0) qFatal("a child run failed");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) qFatal("a child run printed no figures");
    cpu.push_back(figures[0].toDouble());
    peak.push_back(figures[1].toDouble());
  }
  return {Median(cpu), Median(peak)};
}

void Print(const char* what, const Cost& cost, const Cost& bare) {
  std::printf("%-44s cpu %6.1f ms (%.2fx)  peak %7.0f kB (%.2fx)\n", what, cost.cpu_ms,
              cost.cpu_ms / bare.cpu_ms, cost.peak_kb, cost.peak_kb / bare.peak_kb);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 2 && args[1] == QLatin1String("--child")) return StationChild();

  StationDir dir;
  dir.WriteStation({});
  dir.Write(QStringLiteral("GpibBoards.ini"), "0=simulated\r\n");
  StationSettings settings;
  settings.board_index = {"0", "1", "2"};
  settings.primary_address = {"1", "2", "3"};
  settings.password = StoredPassword::FromClear(QStringLiteral("916")).Value();
  const QString settings_path = dir.Path(QString::fromLatin1(settings_file::kFileName));
  if (!settings_file::Save(settings_path, settings)) qFatal("the settings were not written");
  const QByteArray marked = dir.Read(QString::fromLatin1(settings_file::kFileName));
  const QByteArray unmarked = marked.left(marked.lastIndexOf("other-password") == -1
                                              ? marked.lastIndexOf("start-password")
                                              : marked.lastIndexOf("other-password"));
  const auto put = [&dir](const QByteArray& bytes) {
    return [&dir, bytes] { dir.Write(QString::fromLatin1(settings_file::kFileName), bytes); };
  };

  const QString bare_program = QStringLiteral(BARE_QT_WINDOW);
  const QString station_program = QCoreApplication::applicationFilePath();
  const QStringList station_args{QStringLiteral("--child")};
  const Cost bare = Measure(dir, bare_program, {}, [] {});
  const Cost text = Measure(dir, bare_program, {QStringLiteral("text")}, [] {});
  const Cost station = Measure(dir, station_program, station_args, put(marked));
  const Cost older = Measure(dir, station_program, station_args, put(unmarked));
  std::printf("From the program's start to its window shown, median of %d runs:\n", kRuns);
  Print("bare Qt window", bare, bare);
  Print("bare Qt window with one line of text", text, bare);
  Print("empty station, hash with its mark", station, bare);
  Print("empty station, older hash (checked once)", older, bare);
  return 0;
}
