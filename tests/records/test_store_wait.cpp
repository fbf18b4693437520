// The window while the record store keeps it waiting: a library server that is stopped (as a
// frozen machine is), a library or a SQLite file that another program holds locked. The window
// goes on running its timers, shows that it waits, drops a second command, and reports the store
// as failed at the store's own deadline, keeping the typed texts.

#include <signal.h>

#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "RecordTestHelpers.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/WindowControl.h"

using namespace records_test;

namespace {

enum class Hold { ServerStopped, LibraryLocked, FileLocked };

// What the window's thread did while a command waited for the store.
struct WindowDuringWait {
  int ticks = 0;                          // a timer's timeouts on the window's thread
  qint64 largest_gap_ms = 0;              // the longest time between two of them
  std::optional<Qt::CursorShape> cursor;  // the pointer's override shape, seen from a timer
};

// The one server process that serves the station's views (not its listener).
pid_t StationServerProcess(const StationDir& dir) {
  const QStringList pids = dir.Library()->Column(
      QStringLiteral(R"(SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND )"
                     R"(application_name = 'quarvel-test' AND query NOT ILIKE 'LISTEN%')"));
  if (pids.size() != 1) qFatal("the station does not hold one connection to its library");
  return pids.front().toInt();
}

}  // namespace

Q_DECLARE_METATYPE(Hold)

class StoreWaitTest : public QObject {
  Q_OBJECT
 private slots:
  void WindowAnswersWhileTheStoreWaits_data();
  void WindowAnswersWhileTheStoreWaits();
  void BoxOpenedDuringTheWaitTakesInputAtOnce();
};

void StoreWaitTest::WindowAnswersWhileTheStoreWaits_data() {
  QTest::addColumn<Hold>("hold");
  QTest::addColumn<QString>("reason");  // how the failure message says why

  QTest::newRow("library server stopped")
      << Hold::ServerStopped << QStringLiteral("the server did not answer within 7 s");
  QTest::newRow("library locked by another program")
      << Hold::LibraryLocked << QStringLiteral("canceling statement due to lock timeout");
  QTest::newRow("SQLite file locked by another program")
      << Hold::FileLocked << QStringLiteral("database is locked");
}

void StoreWaitTest::WindowAnswersWhileTheStoreWaits() {
  QFETCH(Hold, hold);
  QFETCH(QString, reason);
  const QString cannot_run =
      test_backend::Select(hold == Hold::FileLocked ? Backend::Sqlite : Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));

  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  TypeChangeIntoB(w);
  const CommandRecord typed = Shown(w);

  std::optional<HeldLock> lock;
  pid_t stopped = 0;
  if (hold == Hold::ServerStopped) {
    stopped = StationServerProcess(dir);
    QCOMPARE(::kill(stopped, SIGSTOP), 0);
  } else {
    lock.emplace(hold == Hold::FileLocked ? dir.Path("Commands.db") : dir.Library()->Uri(), false);
  }

  WindowDuringWait seen;
  QElapsedTimer since_tick;
  since_tick.start();
  QTimer ping;
  ping.setInterval(20);
  QObject::connect(&ping, &QTimer::timeout, [&] {
    ++seen.ticks;
    seen.largest_gap_ms = std::max(seen.largest_gap_ms, since_tick.restart());
  });
  // A second command while the first waits: the technician picks another test.
  QTimer::singleShot(500, [&] {
    if (const QCursor* cursor = QGuiApplication::overrideCursor()) seen.cursor = cursor->shape();
    ClickRow(w, RowOf(w, "C"));
  });
  ping.start();
  since_tick.restart();
  ClickRow(w, RowOf(w, "A"));
  ping.stop();

  if (stopped != 0) QCOMPARE(::kill(stopped, SIGCONT), 0);
  lock.reset();
  qInfo("window timer during the wait: %d timeouts, largest gap %lld ms", seen.ticks,
        static_cast<long long>(seen.largest_gap_ms));

  QVERIFY2(seen.ticks >= 10, qPrintable(QString::number(seen.ticks)));
  QCOMPARE(seen.cursor, std::optional(Qt::WaitCursor));
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  // One report, of the first command: the click on C started nothing.
  QCOMPARE(station->dialogs.messages.size(), 1);
  const QString message = station->dialogs.messages.front().text;
  QVERIFY2(message.startsWith(QStringLiteral("Selecting test \"A\" failed.")), qPrintable(message));
  QVERIFY2(message.contains(reason), qPrintable(message));
  QCOMPARE(Shown(w), typed);
  QCOMPARE(SelectedTexts(w), QStringList{QStringLiteral("B")});

  // The click dropped meanwhile is not made later either; the next one works as always.
  QTest::qWait(100);
  QCOMPARE(station->dialogs.messages.size(), 1);
  ClickRow(w, RowOf(w, "A"));
  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(Shown(w), kA);
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, typed}));
}

// A box that opens while a command waits (a timer's message) is answered at once, not after the
// wait; once it is closed, the window is held again until the command ends.
void StoreWaitTest::BoxOpenedDuringTheWaitTakesInputAtOnce() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  // Typed changes to store make the next pick wait for the locked file.
  TypeChangeIntoB(w);
  std::optional<HeldLock> lock;
  lock.emplace(dir.Path("Commands.db"), false);

  QString typed_in_box;
  bool box_closed_during_wait = false;
  QTimer::singleShot(300, [&] {
    QDialog box(&w);
    box.setModal(true);
    auto* answer = new QLineEdit(&box);
    QTimer::singleShot(100, [&] {
      QTest::keyClicks(answer, QStringLiteral("seen"));
      QTest::keyClick(answer, Qt::Key_Return);  // the box's default answer closes it
      typed_in_box = answer->text();
      box.accept();
    });
    box.exec();
    box_closed_during_wait = true;
  });
  QTimer::singleShot(700, [&] { ClickRow(w, RowOf(w, "C")); });
  ClickRow(w, RowOf(w, "A"));
  lock.reset();

  QVERIFY(box_closed_during_wait);
  QCOMPARE(typed_in_box, QStringLiteral("seen"));
  // The click on C after the box was gone was dropped: one report, of A, and B still selected.
  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(SelectedTexts(w), QStringList{QStringLiteral("B")});
}

QTEST_MAIN(StoreWaitTest)
#include "test_store_wait.moc"
