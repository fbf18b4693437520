// A station on a shared test library whose server stops and starts again during the work: the
// list says it may be out of date, a command meanwhile fails with a message and keeps the typed
// texts, and the next command after the restart works and brings the list up to date.

#include <QTest>

#include "RecordTestHelpers.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/WindowControl.h"
#include "ui/station/IdListAdapter.h"

using namespace records_test;

namespace {

constexpr int kWaitMs = 5000;

}  // namespace

class LibraryOutageTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void ServerStoppedAndStartedDuringWork();
};

void LibraryOutageTest::init() {
  const QString cannot_run = test_backend::Select(Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

void LibraryOutageTest::ServerStoppedAndStartedDuringWork() {
  StationDir dir;
  auto station = StartStation(dir, {kC, kA, kB});
  QuarvilTest& w = station->window();
  const QString usual_tip = Control<SortedListBox>(w, "lstTestIDs")->toolTip();
  ClickRow(w, RowOf(w, "B"));
  TypeAtEnd(Control<TextBox>(w, "txtCommand(1)"), QStringLiteral("AMPL 2"));
  const CommandRecord typed{"B", "FREQ 1k", "AMPL 2", ""};

  pg_test_server::Pause();
  QTRY_COMPARE_WITH_TIMEOUT(Control<SortedListBox>(w, "lstTestIDs")->toolTip(),
                            IdListAdapter::StaleListTip(), kWaitMs);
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
  QCOMPARE(ListTexts(w), (QStringList{"A", "B", "C", "D"}));
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->toolTip(), usual_tip);
  // And it hears of changes again.
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'C'"));
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(w), (QStringList{"A", "B", "D"}), kWaitMs);
}

QTEST_MAIN(LibraryOutageTest)
#include "test_library_outage.moc"
