// Figures for a station on a shared test library: the start-up's list of 100,000 tests from the
// library next to the same from a SQLite file, and the time from one station's store to another
// station's list showing the new test.
//
// It starts a private PostgreSQL server of its own with tests/support/pg-server.sh (Debian's
// postgresql package), and stops it at the end.

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

#include "PrivateServer.h"
#include "core/records/RecordCatalog.h"
#include "core/records/database/PgClientLibrary.h"
#include "core/settings/StationSettings.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/RecordCommands.h"

namespace {

constexpr int kTests = 100000;
constexpr int kStartups = 11;
constexpr int kStores = 30;

QList<CommandRecord> MakeTests(int count) {
  static const char* const kPrefixes[] = {"PSU", "dmm", "Scope", "FGEN", "load", "CAL"};
  std::mt19937 random(20240611);
  QList<CommandRecord> tests;
  tests.reserve(count);
  for (int i = 0; i < count; ++i) {
    tests.append({QStringLiteral("%1-%2")
                      .arg(QLatin1String(kPrefixes[random() % 6]))
                      .arg(i, 6, 10, QLatin1Char('0')),
                  QStringLiteral("*RST;CONF:VOLT:DC 10"), QStringLiteral("READ?"),
                  QStringLiteral("Connect the probe to TP%1.").arg(i % 50)});
  }
  std::shuffle(tests.begin(), tests.end(), random);
  return tests;
}

// The settings as a station writes them: the start password "916" as its hash, with the mark
// that spares the start-up a hash check. A clear "916" would be hashed and written back at the
// first start, and with it every start-up's figure would carry the hashing.
void WriteStartPasswordSettings(const StationDir& dir) {
  StationSettings settings;
  settings.board_index = {"0", "1", "2"};
  settings.primary_address = {"5", "6", "7"};
  settings.password = StoredPassword::FromClear(QStringLiteral("916")).Value();
  if (!settings_file::Save(dir.Path(QString::fromLatin1(settings_file::kFileName)), settings)) {
    qFatal("the settings were not written");
  }
}

double Milliseconds(const QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Time from making the station (its window is built, then shown) to the list holding every test:
// a library's log-in may begin while the window is built.
double StartupMs(const StationDir& dir) {
  QElapsedTimer timer;
  timer.start();
  RunningStation station(dir.Folder());
  if (!station.Start(false)) qFatal("the station did not start");
  QCoreApplication::processEvents();
  const double ms = Milliseconds(timer);
  if (Control<SortedListBox>(station.window(), "lstTestIDs")->count() != kTests)
    qFatal("the list does not hold every test");
  return ms;
}

void BenchStartup() {
  const QList<CommandRecord> tests = MakeTests(kTests);
  test_backend::Use(Backend::Sqlite);
  StationDir sqlite_dir;
  sqlite_dir.WriteStation(tests);
  WriteStartPasswordSettings(sqlite_dir);

  test_backend::Use(Backend::Postgres);
  StationDir library_dir;
  library_dir.WriteStation(tests);
  WriteStartPasswordSettings(library_dir);
  library_dir.Library()->Exec(QStringLiteral(R"(VACUUM ANALYZE "Commands")"));

  // The two in turn, so that a change in the machine's load (other programs, a build) weighs on
  // both alike and the ratio of the medians holds.
  std::vector<double> sqlite_ms;
  std::vector<double> library_ms;
  for (int run = 0; run < kStartups; ++run) {
    sqlite_ms.push_back(StartupMs(sqlite_dir));
    library_ms.push_back(StartupMs(library_dir));
  }
  const double sqlite_median = Median(sqlite_ms);
  const double library_median = Median(library_ms);
  std::printf(
      "Start-up listing %d tests, median of %d taken in turn: SQLite file %.1f ms, library %.1f ms "
      "(%.2f times)\n",
      kTests, kStartups, sqlite_median, library_median, library_median / sqlite_median);
}

void BenchLiveChange() {
  test_backend::Use(Backend::Postgres);
  StationDir dir;
  dir.WriteStation(MakeTests(kTests));
  WriteStartPasswordSettings(dir);
  RunningStation one(dir.Folder());
  if (!one.Start()) qFatal("station one did not start");
  // Station two has a folder of its own naming the same library, as a second station on the
  // factory floor has; one folder holds one running station only.
  StationDir second_dir;
  second_dir.Write(QStringLiteral("CommandsPos.ini"), dir.Library()->Uri().toUtf8() + "\r\n");
  WriteStartPasswordSettings(second_dir);
  RunningStation two(second_dir.Folder());
  if (!two.Start()) qFatal("station two did not start");
  RecordCatalog* commands = &one.station().Records().Commands();
  std::vector<double> times;
  for (int i = 0; i < kStores; ++i) {
    const int before = Control<SortedListBox>(two.window(), "lstTestIDs")->count();
    QElapsedTimer timer;
    timer.start();
    // Station one stores a new test (the store step of Add/Find, without its own list rebuild,
    // which would hold up this thread that both stations share).
    if (!commands->AddTestRecord(QStringLiteral("NEW-%1").arg(i))) qFatal("the test was not added");
    while (Control<SortedListBox>(two.window(), "lstTestIDs")->count() == before) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (timer.elapsed() > 10000) qFatal("station two never showed the new test");
    }
    times.push_back(Milliseconds(timer));
  }
  std::printf(
      "From station one's store to station two's list showing the new test (%d tests listed), "
      "median of %d: %.1f ms, slowest %.1f ms\n",
      kTests, kStores, Median(times), *std::max_element(times.begin(), times.end()));
}

// A station loads the PostgreSQL client the first time it reaches a library, once per run; the
// start-ups timed below run in this one process, after the first, and so no longer pay it.
void BenchClientLoad() {
  QElapsedTimer timer;
  timer.start();
  if (!OpenPgClient()) qFatal("the PostgreSQL client could not be loaded");
  std::printf(
      "Loading the PostgreSQL client, once per run (on the store thread, while the window "
      "is built): %.1f ms\n",
      Milliseconds(timer));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  BenchClientLoad();
  PrivateServer server;
  if (!server.Started()) {
    std::printf("No PostgreSQL server could be started (%s): no figures.\n",
                qPrintable(pg_test_server::Unavailable()));
    return 1;
  }
  BenchStartup();
  BenchLiveChange();
  return 0;
}
