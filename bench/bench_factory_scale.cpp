// Figures for a factory on one shared test library: N stations (10, 100, 500 unless named on the
// command line) watch a private server holding 100,000 tests, and one of them (or the library
// tool) changes it. For each change the benchmark reports the time until every station's list
// shows it, the server's CPU time (all its processes, read from /proc), and each station's CPU.
//
// "First" is the time until the first station shows it, as one station on a PC of its own would;
// "all shown" waits for the last one, with every station sharing this machine's cores.
//
// The stations are headless: a record view, the live changes and a list box that is never shown,
// several to a process (worker processes of this program, so that both cores work). The changes:
// one test added by another station; the same as a library of an older setup announces it (the
// statement's name only, so every station reads the whole list); an import of 1,000 changes by
// the library tool, heard once as the range of change-history rows it wrote, which each station
// reads and applies in place. A row with 0 stations gives the change's own cost.
//
// It starts a private PostgreSQL server of its own with tests/support/pg-server.sh (Debian's
// postgresql package), with room for two connections per station, and stops it at the end.

#include <dirent.h>
#include <time.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "PrivateServer.h"
#include "core/records/IdListView.h"
#include "core/records/LiveChanges.h"
#include "core/records/RecordView.h"
#include "core/records/database/PgConnection.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/exchange/TableExchange.h"
#include "support/Backends.h"
#include "support/StationDir.h"
#include "ui/station/IdListAdapter.h"
#include "ui/toolkit/SortedListBox.h"

namespace {

constexpr int kTests = 100000;
constexpr int kImported = 1000;
constexpr int kStationsPerWorker = 125;
constexpr int kMaxConnections = 1100;
constexpr int kSettleMs = 300;  // after the last station showed it: stragglers' work counted

std::int64_t Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t Now() { return Nanoseconds(CLOCK_MONOTONIC); }

[[noreturn]] void Fail(const QString& what) { qFatal("%s", qPrintable(what)); }

template <typename T>
T Need(Result<T> result, const char* what) {
  if (!result) Fail(QStringLiteral("%1: %2").arg(QLatin1String(what), result.Error()));
  return std::move(result).Value();
}

void Need(const Result<void>& result, const char* what) {
  if (!result) Fail(QStringLiteral("%1: %2").arg(QLatin1String(what), result.Error()));
}

// ---- worker: some of the stations -------------------------------------------------------------

// The list box as the live changes see it, telling when it first holds the awaited ID.
class AwaitingList : public IdListView {
 public:
  explicit AwaitingList(SortedListBox* box) : adapter_(box) {}

  void Await(const QString& id, std::function<void()> shown) {
    awaited_ = id;
    shown_ = std::move(shown);
    Check();
  }
  void SetItemsSorted(const QStringList& ids) override {
    adapter_.SetItemsSorted(ids);
    Check();
  }
  void AddItem(const QString& id) override {
    adapter_.AddItem(id);
    Check();
  }
  bool RemoveItem(const QString& id) override { return adapter_.RemoveItem(id); }
  bool HasItem(const QString& id) const override { return adapter_.HasItem(id); }
  std::optional<QString> SelectedId() const override { return adapter_.SelectedId(); }
  void ShowSelected(const QString& id) override { adapter_.ShowSelected(id); }
  void SetStale(bool stale) override {
    if (stale) Fail(QStringLiteral("a station lost the library"));
  }

 private:
  void Check() {
    if (!shown_ || !adapter_.HasItem(awaited_)) return;
    std::exchange(shown_, nullptr)();
  }

  IdListAdapter adapter_;
  QString awaited_;
  std::function<void()> shown_;
};

struct HeadlessStation {
  explicit HeadlessStation(const QString& uri) : list(&box) {
    view.SetDatabaseName(uri);
    Need(view.Refresh(), "a station's view");
  }

  RecordView view{QStringLiteral("Tests")};
  SortedListBox box;
  AwaitingList list;
  LiveChanges live{view, list};
};

// Reads commands on stdin ("await ID", "quit"); answers "ready", "armed", and, once every
// station shows the awaited ID, "shown FIRST_NS LAST_NS CPU_NS FULL_READS".
class Worker : public QObject {
 public:
  Worker(const QString& uri, int count) {
    QStringList ids;
    for (int i = 0; i < count; ++i) {
      stations_.push_back(std::make_unique<HeadlessStation>(uri));
      // The start-up's list, read once for the process: the figures are the changes'.
      if (i == 0) ids = Need(stations_.front()->view.AllIds(), "the IDs");
      // Each list its own, as each station's is (only the texts are shared).
      QStringList own = ids;
      own.detach();
      stations_.back()->list.SetItemsSorted(own);
      stations_.back()->live.Watch();
    }
    input_ = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
    connect(input_.get(), &QSocketNotifier::activated, this, &Worker::ReadCommand);
    Say("ready");
  }

 private:
  void ReadCommand() {
    std::string line;
    if (!std::getline(std::cin, line) || line == "quit") {
      QCoreApplication::quit();
      return;
    }
    if (line.rfind("await ", 0) != 0) Fail(QStringLiteral("unknown command"));
    const QString id = QString::fromStdString(line.substr(6));
    waiting_ = static_cast<int>(stations_.size());
    cpu_before_ = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID);
    reads_before_ = FullReads();
    Say("armed");
    for (auto& station : stations_) station->list.Await(id, [this] { Shown(); });
  }

  void Shown() {
    if (waiting_-- == static_cast<int>(stations_.size())) first_shown_ = Now();
    if (waiting_ > 0) return;
    last_shown_ = Now();
    QTimer::singleShot(kSettleMs, this, [this] {
      const std::int64_t cpu = Nanoseconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_before_;
      Say(QStringLiteral("shown %1 %2 %3 %4")
              .arg(first_shown_)
              .arg(last_shown_)
              .arg(cpu)
              .arg(FullReads() - reads_before_)
              .toUtf8()
              .constData());
    });
  }

  int FullReads() const {
    int reads = 0;
    for (const auto& station : stations_) reads += station->live.FullReads();
    return reads;
  }

  static void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
  }

  std::vector<std::unique_ptr<HeadlessStation>> stations_;
  std::unique_ptr<QSocketNotifier> input_;
  int waiting_ = 0;
  std::int64_t cpu_before_ = 0;
  std::int64_t first_shown_ = 0;
  std::int64_t last_shown_ = 0;
  int reads_before_ = 0;
};

// ---- the benchmark ----------------------------------------------------------------------------

// The private server, with room for every station's connections.
class Server {
 public:
  bool Started() const { return server_.Started(); }

  // CPU time of each of the server's processes (the postmaster and its children) so far.
  std::map<long, std::int64_t> CpuNs() const {
    QFile data_file(server_.FilePath(QStringLiteral("datadir")));
    if (!data_file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("no datadir"));
    QFile pid_file(QString::fromUtf8(data_file.readAll().trimmed()) +
                   QStringLiteral("/db/postmaster.pid"));
    if (!pid_file.open(QIODevice::ReadOnly)) Fail(QStringLiteral("no postmaster.pid"));
    const long postmaster = pid_file.readLine().trimmed().toLong();
    std::map<long, std::int64_t> cpu;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = readdir(proc)) {
      const long pid = std::strtol(entry->d_name, nullptr, 10);
      if (pid <= 0) continue;
      if (pid != postmaster && ParentOf(pid) != postmaster) continue;
      QFile stat(QStringLiteral("/proc/%1/schedstat").arg(pid));
      if (stat.open(QIODevice::ReadOnly))
        cpu[pid] = stat.readAll().split(' ').value(0).toLongLong();
    }
    closedir(proc);
    return cpu;
  }

  // The CPU the server's processes used since before; a process that ended meanwhile (an
  // autovacuum worker) is not counted.
  std::int64_t CpuNsSince(const std::map<long, std::int64_t>& before) const {
    std::int64_t used = 0;
    for (const auto& [pid, now] : CpuNs()) {
      const auto then = before.find(pid);
      used += now - (then == before.end() ? 0 : then->second);
    }
    return used;
  }

 private:
  static long ParentOf(long pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const QList<QByteArray> after = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return after.value(1).toLong();
  }
  PrivateServer server_{kMaxConnections};
};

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
  return tests;
}

struct Figures {
  double first_ms = 0;    // until the first station's list shows the change
  double show_ms = 0;     // until every station's list shows the change
  double server_ms = 0;   // the server's CPU for the change and every station's reading
  double station_ms = 0;  // CPU per station
  double full_reads = 0;  // whole-list reads per station
};

class Stations {
 public:
  Stations(const QString& uri, int count) : count_(count) {
    for (int left = count; left > 0; left -= kStationsPerWorker) {
      auto worker = std::make_unique<QProcess>();
      worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
      worker->start(
          QCoreApplication::applicationFilePath(),
          {QStringLiteral("--worker"), uri, QString::number(std::min(left, kStationsPerWorker))});
      workers_.push_back(std::move(worker));
    }
    for (auto& worker : workers_) Expect(*worker, "ready");
  }
  ~Stations() {
    for (auto& worker : workers_) {
      worker->write("quit\n");
      worker->waitForFinished(30000);
    }
  }

  // Makes the change once every station waits for the ID it brings.
  Figures Measure(const Server& server, const QString& id, const std::function<void()>& change) {
    for (auto& worker : workers_) worker->write(QStringLiteral("await %1\n").arg(id).toUtf8());
    for (auto& worker : workers_) Expect(*worker, "armed");
    const std::map<long, std::int64_t> server_before = server.CpuNs();
    const std::int64_t start = Now();
    change();
    Figures figures;
    std::int64_t last = Now();
    std::int64_t first = workers_.empty() ? last : std::numeric_limits<std::int64_t>::max();
    double cpu_ns = 0;
    for (auto& worker : workers_) {
      const QList<QByteArray> shown = Expect(*worker, "shown").split(' ');
      first = std::min<std::int64_t>(first, shown.value(1).toLongLong());
      last = std::max<std::int64_t>(last, shown.value(2).toLongLong());
      cpu_ns += shown.value(3).toDouble();
      figures.full_reads += shown.value(4).toDouble();
    }
    if (workers_.empty()) QThread::msleep(kSettleMs);
    figures.first_ms = (first - start) / 1e6;
    figures.show_ms = (last - start) / 1e6;
    figures.server_ms = server.CpuNsSince(server_before) / 1e6;
    if (count_ > 0) {
      figures.station_ms = cpu_ns / 1e6 / count_;
      figures.full_reads /= count_;
    }
    return figures;
  }

 private:
  static QByteArray Expect(QProcess& worker, const char* word) {
    while (!worker.canReadLine()) {
      if (!worker.waitForReadyRead(600000)) Fail(QStringLiteral("a worker fell silent"));
    }
    const QByteArray line = worker.readLine().trimmed();
    if (!line.startsWith(word))
      Fail(QStringLiteral("a worker said %1").arg(QString::fromUtf8(line)));
    return line;
  }

  int count_;
  std::vector<std::unique_ptr<QProcess>> workers_;
};

void Print(const char* change, int stations, const Figures& f, int changes) {
  std::printf("| %-28s | %8d | %10.1f | %13.1f | %14.1f | %14.2f | %19.2f | %23.2f |\n", change,
              stations, f.first_ms, f.show_ms, f.server_ms, f.server_ms / changes, f.station_ms,
              f.full_reads);
  std::fflush(stdout);
}

void Bench(const Server& server, const QList<int>& counts) {
  test_backend::Use(Backend::Postgres);
  StationDir dir;
  dir.WriteDatabase(MakeTests(kTests));
  const QString uri = dir.Library()->Uri();
  dir.Library()->Exec(QStringLiteral(R"(VACUUM ANALYZE "Commands")"));
  const auto other = Need(PgConnection::Open(uri), "the other station's connection");
  const auto exec = [&other](const QString& sql) {
    Need(other->Exec(sql.toUtf8().constData(), {}, "could not be changed"), "a change");
  };
  std::printf(
      "| change                       | stations | first, ms | all shown, ms | server CPU, ms | "
      "per change, ms "
      "| CPU per station, ms | whole reads per station |\n"
      "|---|--:|--:|--:|--:|--:|--:|--:|\n");
  for (const int count : counts) {
    Stations stations(uri, count);
    const QString tag = QString::number(count);
    Print("one test added", count,
          stations.Measure(server, QStringLiteral("EDIT-%1").arg(tag),
                           [&] {
                             exec(QStringLiteral(R"(INSERT INTO "Commands" ("CmdID") VALUES )"
                                                 R"(('EDIT-%1'))")
                                      .arg(tag));
                           }),
          1);
    Print("same, older trigger's notice", count,
          stations.Measure(server, QStringLiteral("OLD-%1").arg(tag),
                           [&] {
                             auto transaction = Need(PgTransaction::Begin(*other), "a transaction");
                             exec(QStringLiteral(
                                 "SELECT set_config('quarvel.whole_library_change', 'on', true)"));
                             exec(QStringLiteral(R"(INSERT INTO "Commands" ("CmdID") VALUES )"
                                                 R"(('OLD-%1'))")
                                      .arg(tag));
                             exec(QStringLiteral("SELECT pg_notify('Commands', 'INSERT')"));
                             Need(transaction.Commit(), "the commit");
                           }),
          1);
    // Half the import changes tests, half adds new ones; the last one added is awaited.
    QList<CommandRecord> incoming;
    const QList<CommandRecord> tests = MakeTests(kImported / 2);
    for (const CommandRecord& test : tests)
      incoming.append({test.CmdID, QStringLiteral("*RST;CONF:CURR %1").arg(tag), {}, {}});
    for (int i = 0; i < kImported / 2; ++i)
      incoming.append({QStringLiteral("IMP-%1-%2").arg(tag).arg(i, 4, 10, QLatin1Char('0')),
                       QStringLiteral("*IDN?"),
                       {},
                       {}});
    // Opened before and closed after the figures: the CPU of its server process is counted.
    const auto library = Need(Need(OpenStoreEngine(uri), "the library's engine")->OpenLibrary(),
                              "the library tool's library");
    Print("import of 1,000 changes", count,
          stations.Measure(server, incoming.back().CmdID,
                           [&] {
                             Need(library->Import(incoming, false, QStringLiteral("bench"),
                                                  std::nullopt),
                                  "the import");
                           }),
          kImported);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  if (args.value(0) == QLatin1String("--worker")) {
    Worker worker(args.value(1), args.value(2).toInt());
    return QCoreApplication::exec();
  }
  QList<int> counts;
  for (const QString& arg : args) counts.append(arg.toInt());
  if (counts.isEmpty()) counts = {0, 10, 100, 500};
  Server server;
  if (!server.Started()) {
    std::printf("No PostgreSQL server could be started (%s): no figures.\n",
                qPrintable(pg_test_server::Unavailable()));
    return 1;
  }
  Bench(server, counts);
  return 0;
}
