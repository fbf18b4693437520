// A station on a shared test library whose server stops and starts again during the work: the
// list says it may be out of date, a command meanwhile fails with a message and keeps the typed
// texts, and the next command after the restart works and brings the list up to date. A server
// that is frozen while the station makes its listener anew keeps the listener waiting, never the
// window, and never the window's closing either.

#include <signal.h>

#include <QFile>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "RecordTestHelpers.h"
#include "core/records/database/PgConnection.h"
#include "core/records/engine/LibraryWatch.h"
#include "support/Backends.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/WindowControl.h"
#include "ui/station/IdListAdapter.h"

using namespace records_test;

namespace {

constexpr int kWaitMs = 5000;

QString ListTip(QuarvilTest& w) { return Control<SortedListBox>(w, "lstTestIDs")->toolTip(); }

// The server's main process, which takes new connections: the parent of its checkpointer, which
// lives as long as the server does.
pid_t ServerMainProcess(const StationDir& dir) {
  const QStringList pids = dir.Library()->Column(
      QStringLiteral("SELECT pid FROM pg_stat_activity WHERE backend_type = 'checkpointer'"));
  if (pids.size() != 1) qFatal("the server's checkpointer is not found");
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pids.front()));
  if (!stat.open(QIODevice::ReadOnly)) qFatal("the server process cannot be read");
  // "pid (name) state ppid ...": the name may hold spaces, the fields after it do not.
  const QByteArray line = stat.readAll();
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  return static_cast<pid_t>(fields.value(1).toInt());
}

// The listener's connection is lost (a server restart, a network cut): the list says it may be
// out of date.
void LoseListener(const StationDir& dir, QuarvilTest& w) {
  dir.Library()->Exec(
      QStringLiteral(R"(SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE )"
                     R"(datname = current_database() AND query ILIKE 'LISTEN%')"));
  QTRY_COMPARE_WITH_TIMEOUT(ListTip(w), IdListAdapter::StaleListTip(), kWaitMs);
}

// Runs destroy while a server process is stopped, and tells whether it returned while the process
// still was. A thread of the test resumes the process once the server's own connect time-out has
// passed, which is before the station's deadline for a connect or a statement can run out: a
// destroy that waits for a connection to give up can only return after that, and finds the
// process resumed. The process runs again when this returns.
bool ReturnsWhileServerStopped(pid_t server, const std::function<void()>& destroy) {
  std::mutex mutex;
  std::condition_variable ended;
  bool destroyed = false;
  bool resumed = false;
  std::thread resumer([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::seconds(PgConnection::kConnectTimeoutSeconds),
                        [&destroyed] { return destroyed; })) {
      resumed = true;
      ::kill(server, SIGCONT);
    }
  });
  destroy();
  bool stopped_throughout = false;
  {
    const std::lock_guard lock(mutex);
    destroyed = true;
    stopped_throughout = !resumed;
  }
  ended.notify_one();
  resumer.join();
  ::kill(server, SIGCONT);
  return stopped_throughout;
}

}  // namespace

class LibraryOutageTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void ServerStoppedAndStartedDuringWork();
  void FrozenServerKeepsOnlyTheListenerWaiting();
  void ClosingStationWaitsNotForFrozenServer();
  void DestroyedWatchWaitsNotForFrozenServer();
  void InterruptEndsStatementOnFrozenServer();
};

void LibraryOutageTest::init() {
  const QString cannot_run = test_backend::Select(Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

void LibraryOutageTest::ServerStoppedAndStartedDuringWork() {
  StationDir dir;
  auto station = StartStation(dir, {kC, kA, kB});
  QuarvilTest& w = station->window();
  const QString usual_tip = ListTip(w);
  TypeChangeIntoB(w);
  const CommandRecord typed{"B", "FREQ 1k", "AMPL 2", ""};

  pg_test_server::Pause();
  QTRY_COMPARE_WITH_TIMEOUT(ListTip(w), IdListAdapter::StaleListTip(), kWaitMs);
  ClickRow(w, RowOf(w, "A"));

  QCOMPARE(station->dialogs.messages.size(), 1);
  const QString message = station->dialogs.messages.front().text;
  QVERIFY2(message.startsWith(QStringLiteral("Selecting test \"A\" failed.")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("on server 127.0.0.1, port")), qPrintable(message));
  QCOMPARE(Shown(w), typed);
  QCOMPARE(ListTexts(w), (QStringList{"A", "B", "C"}));

  pg_test_server::Resume();
  // Changed while the station could not hear of it.
  dir.ExecuteSql(QStringLiteral("INSERT INTO Commands VALUES ('D', 'd', '', '')"));
  ClickRow(w, RowOf(w, "A"));

  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(Shown(w), kA);
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, typed, {"D", "d", "", ""}}));
  // The listener is made anew off the window's thread, and the list read once it hears.
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(w), (QStringList{"A", "B", "C", "D"}), kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(ListTip(w), usual_tip, kWaitMs);
  // And it hears of changes again.
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'C'"));
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(w), (QStringList{"A", "B", "D"}), kWaitMs);
}

void LibraryOutageTest::FrozenServerKeepsOnlyTheListenerWaiting() {
  StationDir dir;
  auto station = StartStation(dir, {kC, kA, kB});
  QuarvilTest& w = station->window();
  const QString usual_tip = ListTip(w);
  // A test is added that the station does not hear of.
  LoseListener(dir, w);
  dir.ExecuteSql(QStringLiteral("INSERT INTO Commands VALUES ('D', 'd', '', '')"));

  // The server takes no new connection (as a frozen machine): the views' connection still
  // answers, the listener's new one waits.
  const pid_t server = ServerMainProcess(dir);
  QCOMPARE(::kill(server, SIGSTOP), 0);
  ClickRow(w, RowOf(w, "A"));
  bool answered = false;
  QTimer::singleShot(0, &w, [&answered] { answered = true; });
  const bool window_answered = QTest::qWaitFor([&answered] { return answered; });
  // Still waiting for the server: the list has not been heard again.
  const QString tip_while_frozen = ListTip(w);
  QCOMPARE(::kill(server, SIGCONT), 0);

  QVERIFY(window_answered);
  QCOMPARE(tip_while_frozen, IdListAdapter::StaleListTip());
  QCOMPARE(Shown(w), kA);
  QVERIFY(station->dialogs.messages.isEmpty());
  // The listener's connect goes on once the server does, and the list catches up.
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(w), (QStringList{"A", "B", "C", "D"}), kWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(ListTip(w), usual_tip, kWaitMs);
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'C'"));
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(w), (QStringList{"A", "B", "D"}), kWaitMs);
}

void LibraryOutageTest::ClosingStationWaitsNotForFrozenServer() {
  StationDir dir;
  auto station = StartStation(dir, {kC, kA, kB});
  QuarvilTest& w = station->window();
  LoseListener(dir, w);
  const pid_t server = ServerMainProcess(dir);
  QCOMPARE(::kill(server, SIGSTOP), 0);
  // The command makes the listener anew, and its connect waits on the server; the views'
  // connection still answers, so the closing window stores what it must.
  ClickRow(w, RowOf(w, "A"));
  QCOMPARE(Shown(w), kA);

  QVERIFY(ReturnsWhileServerStopped(server, [&station] { station.reset(); }));
}

void LibraryOutageTest::DestroyedWatchWaitsNotForFrozenServer() {
  // The web view's watch, or any other: a listener alone.
  StationDir dir;
  dir.WriteDatabase({kA});
  const pid_t server = ServerMainProcess(dir);
  QCOMPARE(::kill(server, SIGSTOP), 0);
  auto watch = std::make_unique<LibraryWatch>(dir.Library()->Uri(), QStringList{});
  // Lets the listener's thread reach the wait of its connect (a watch destroyed sooner stops it
  // before it begins, which ends the same way).
  QTest::qWait(200);

  QVERIFY(ReturnsWhileServerStopped(server, [&watch] { watch.reset(); }));
}

void LibraryOutageTest::InterruptEndsStatementOnFrozenServer() {
  const ScratchLibrary library;
  const auto interrupt = std::make_shared<PgInterrupt>();
  const std::unique_ptr<PgConnection> connection =
      Must(PgConnection::Open(library.Uri(), false, interrupt));
  // The process that serves the connection stops: the statement waits for its answer.
  const pid_t session = connection->SessionId();
  QCOMPARE(::kill(session, SIGSTOP), 0);
  std::optional<Result<PgResult>> answered;
  std::thread asking([&] { answered.emplace(connection->Exec("SELECT 1")); });
  // Lets the statement reach its wait (one stopped sooner fails before it is sent, the same way).
  QTest::qWait(200);

  QVERIFY(ReturnsWhileServerStopped(session, [&] {
    interrupt->Trigger();
    asking.join();
  }));
  const auto stopped = [](const Result<PgResult>& result) {
    return !result && result.Error().endsWith(
                          QStringLiteral("could not be read: the station stopped its connection."));
  };
  QVERIFY2(stopped(*answered), qPrintable(answered->Error()));
  QVERIFY(!connection->IsUp());
  // Nor does it connect anew.
  QVERIFY(stopped(connection->Exec("SELECT 1")));
  QVERIFY(!connection->IsUp());
}

QTEST_MAIN(LibraryOutageTest)
#include "test_library_outage.moc"
