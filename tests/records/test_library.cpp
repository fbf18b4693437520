// Stations on a shared test library on the test run's PostgreSQL server: changes of one station
// shown live at another, an edit in progress kept, a station role with only the rights it needs,
// and start-ups the library refuses.

#include <signal.h>

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "RecordTestHelpers.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/UserInput.h"
#include "support/WindowControl.h"

using namespace records_test;

namespace {

constexpr int kLiveWaitMs = 5000;

void AddOrFind(RunningStation& station, const QString& id) {
  Use(station);
  station.dialogs.TypeNext(id);
  ClickAsUser(Control<QPushButton>(station.window(), "cmdAddFind"));
}

// Makes a login role for this test run, gives it the rights in grants (%1 names the role), and
// points the station folder's location file at the library as that role, as a site gives each
// station a role of its own. Returns the role's name.
QString UseOwnRole(const StationDir& dir, ScratchLibrary& library, const QString& grants) {
  const QString role = QStringLiteral("station_%1").arg(QCoreApplication::applicationPid());
  library.Exec(
      QStringLiteral(R"(DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN )"
                     R"(CREATE ROLE %1 LOGIN; END IF; END$$;)")
          .arg(role) +
      grants.arg(role));
  QString address = library.Uri();
  address.replace(QStringLiteral("//postgres@"), QStringLiteral("//%1@").arg(role));
  dir.Write(QStringLiteral("CommandsPos.ini"), address.toUtf8() + "\r\n");
  return role;
}

}  // namespace

class LibraryTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void AddsEditsAndDeletesReachTheOtherStationLive();
  void EditInProgressIsKeptWhileAnotherStationChangesIt();
  void StationRoleWithLeastRightsIsEnough();
  void OlderLibrarysTriggersAreRenewedWhereTheStationMay_data();
  void OlderLibrarysTriggersAreRenewedWhereTheStationMay();
  void LibraryWithoutHistoryIsUsedWithOneNotice();
  void StationHoldsOneConnectionBesideItsListener();
  void FrozenServerIsGivenUpAtTheStationsDeadline();
  void StartupRefusesLibraryWithOneMessage_data();
  void StartupRefusesLibraryWithOneMessage();
};

void LibraryTest::init() {
  const QString cannot_run = test_backend::Select(Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

void LibraryTest::AddsEditsAndDeletesReachTheOtherStationLive() {
  StationDir dir;
  auto one = StartStation(dir, kRecords);
  const auto other_station = StartOtherStation(dir);
  RunningStation& two = *other_station;
  Choose(two, "B");
  // Each change is applied to the list in place: the list is never built anew.
  QSignalSpy rebuilds(Control<SortedListBox>(two.window(), "lstTestIDs")->model(),
                      &QAbstractItemModel::modelReset);

  AddOrFind(*one, "AA");
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(two.window()), (QStringList{"A", "AA", "B", "C"}),
                            kLiveWaitMs);
  QCOMPARE(SelectedTexts(two.window()), QStringList{"B"});

  Choose(*one, "B");
  TypeAtEnd(Control<TextBox>(one->window(), "txtCommand(1)"), QStringLiteral("AMPL 2"));
  Choose(*one, "A");
  const CommandRecord edited{"B", "FREQ 1k", "AMPL 2", ""};
  QTRY_COMPARE_WITH_TIMEOUT(Shown(two.window()), edited, kLiveWaitMs);

  Use(*one);
  Choose(*one, "C");
  ClickAsUser(Control<QPushButton>(one->window(), "cmdDelete"));
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(two.window()), (QStringList{"A", "AA", "B"}), kLiveWaitMs);
  QCOMPARE(SelectedTexts(two.window()), QStringList{"B"});
  QCOMPARE(Shown(two.window()), edited);
  QCOMPARE(two.dialogs.messages.size(), 0);
  QCOMPARE(rebuilds.size(), 0);
}

void LibraryTest::EditInProgressIsKeptWhileAnotherStationChangesIt() {
  StationDir dir;
  auto one = StartStation(dir, kRecords);
  const auto other_station = StartOtherStation(dir);
  RunningStation& two = *other_station;
  Choose(two, "B");
  TypeAtEnd(Control<TextBox>(two.window(), "txtCommand(0)"), QStringLiteral(";*WAI"));
  const CommandRecord typed{"B", "FREQ 1k;*WAI", "", ""};

  // One stores a change to B, then adds a test: once two lists that test, it has heard of both.
  Choose(*one, "B");
  TypeAtEnd(Control<TextBox>(one->window(), "txtCommand(1)"), QStringLiteral("AMPL 2"));
  AddOrFind(*one, "N");
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(two.window()), (QStringList{"A", "B", "C", "N"}),
                            kLiveWaitMs);
  QCOMPARE(Shown(two.window()), typed);

  // Storing it then asks, showing both versions; Yes keeps the typed one whole.
  two.dialogs.AnswerNext(kResultYes);
  Choose(two, "A");
  QCOMPARE(two.dialogs.messages.size(), 1);
  QVERIFY2(two.dialogs.messages.front().text.contains("Command Line 2: AMPL 2"),
           qPrintable(two.dialogs.messages.front().text));
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, typed, OnlyId("N")}));
}

void LibraryTest::StationRoleWithLeastRightsIsEnough() {
  StationDir dir;
  dir.WriteStation(kRecords, QString::fromLatin1(kProgrammer));
  ScratchLibrary& library = *dir.Library();
  const QString role =
      UseOwnRole(dir, library,
                 QStringLiteral(R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "Commands" TO %1;)"
                                R"(GRANT SELECT, INSERT ON "CommandsHistory" TO %1;)"));
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  const auto other_station = StartOtherStation(dir);
  RunningStation& other = *other_station;
  QVERIFY2(station.dialogs.messages.isEmpty(), qPrintable(station.dialogs.messages.value(0).text));

  AddOrFind(station, "N");
  Choose(station, "B");
  TypeAtEnd(Control<TextBox>(station.window(), "txtCommand(1)"), QStringLiteral("AMPL 2"));
  Choose(station, "C");
  ClickAsUser(Control<QPushButton>(station.window(), "cmdDelete"));

  QCOMPARE(station.dialogs.messages.size(), 2);  // the add and delete questions only
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kA, {"B", "FREQ 1k", "AMPL 2", ""}, OnlyId("N")}));
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(other.window()), (QStringList{"A", "B", "N"}), kLiveWaitMs);
  // Each change went into the history, which the role may add to but not alter.
  QCOMPARE(library.Column(QStringLiteral(
               R"(SELECT "Action" || ' ' || "CmdID" FROM "CommandsHistory" ORDER BY "ChangeID")")),
           (QStringList{"add N", "change B", "delete C"}));
  library.Exec(QStringLiteral(R"(REVOKE ALL ON "Commands" FROM %1;)"
                              R"(REVOKE ALL ON "CommandsHistory" FROM %1)")
                   .arg(role));
}

// A library made by an older setup has a trigger that sends only the statement's name. A station
// that owns the library renews it at its start; any other still hears every change, reading the
// whole list each time, and says nothing of it.
void LibraryTest::OlderLibrarysTriggersAreRenewedWhereTheStationMay_data() {
  QTest::addColumn<bool>("as_owner");
  QTest::newRow("the library's owner") << true;
  QTest::newRow("a station role") << false;
}

void LibraryTest::OlderLibrarysTriggersAreRenewedWhereTheStationMay() {
  QFETCH(bool, as_owner);
  StationDir dir;
  dir.WriteStation(kRecords, QString::fromLatin1(kProgrammer));
  ScratchLibrary& library = *dir.Library();
  library.Exec(QStringLiteral(
      R"(DROP TRIGGER "CommandsChanged" ON "Commands"; )"
      R"(DROP TRIGGER "CommandsEmptied" ON "Commands"; )"
      R"(CREATE OR REPLACE FUNCTION "CommandsChanged"() RETURNS trigger LANGUAGE plpgsql AS )"
      R"($$BEGIN PERFORM pg_notify('Commands', TG_OP); RETURN NULL; END$$; )"
      R"(CREATE TRIGGER "CommandsChanged" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE )"
      R"(ON "Commands" FOR EACH STATEMENT EXECUTE FUNCTION "CommandsChanged"())"));
  QString role;
  if (!as_owner) {
    role = UseOwnRole(dir, library,
                      QStringLiteral(R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "Commands" TO %1;)"
                                     R"(GRANT SELECT, INSERT ON "CommandsHistory" TO %1;)"));
  }
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QVERIFY2(station.dialogs.messages.isEmpty(), qPrintable(station.dialogs.messages.value(0).text));
  const QString row_triggers = QStringLiteral(
      R"(SELECT count(*) FROM pg_trigger WHERE tgrelid = '"Commands"'::regclass AND )"
      R"(NOT tgisinternal AND tgtype & 1 = 1)");
  QCOMPARE(library.Column(row_triggers),
           QStringList{as_owner ? QStringLiteral("1") : QStringLiteral("0")});

  dir.ExecuteSql(QStringLiteral("INSERT INTO Commands (CmdID) VALUES ('N')"));
  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(station.window()), (QStringList{"A", "B", "C", "N"}),
                            kLiveWaitMs);
  QVERIFY(station.dialogs.messages.isEmpty());
  if (!as_owner) {
    library.Exec(QStringLiteral(R"(REVOKE ALL ON "Commands" FROM %1;)"
                                R"(REVOKE ALL ON "CommandsHistory" FROM %1)")
                     .arg(role));
  }
}

void LibraryTest::LibraryWithoutHistoryIsUsedWithOneNotice() {
  StationDir dir;
  dir.WriteStation(kRecords, QString::fromLatin1(kProgrammer));
  ScratchLibrary& library = *dir.Library();
  library.Exec(QStringLiteral(R"(DROP TABLE "CommandsHistory")"));
  const QString role =
      UseOwnRole(dir, library,
                 QStringLiteral(R"(REVOKE CREATE ON SCHEMA public FROM PUBLIC;)"
                                R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "Commands" TO %1;)"));
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QCOMPARE(station.dialogs.messages.size(), 1);
  QVERIFY2(station.dialogs.messages.front().text.contains("changes made at this station are not "
                                                          "recorded"),
           qPrintable(station.dialogs.messages.front().text));

  AddOrFind(station, "N");
  QCOMPARE(station.dialogs.messages.size(), 2);  // and the add question
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, kB, OnlyId("N")}));
  QCOMPARE(library.Column(QStringLiteral(R"(SELECT to_regclass('"CommandsHistory"') IS NULL)")),
           QStringList{QStringLiteral("t")});
  library.Exec(QStringLiteral(R"(REVOKE ALL ON "Commands" FROM %1)").arg(role));
}

// The views and the start-up's checks share one connection; the listener for other stations'
// changes keeps its own. A second station in the same process has connections of its own.
void LibraryTest::StationHoldsOneConnectionBesideItsListener() {
  StationDir dir;
  auto one = StartStation(dir, kRecords);
  const QString sessions = QStringLiteral(
      R"(SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND )"
      R"(application_name = 'quarvel-test')");
  QTRY_COMPARE(dir.Library()->Column(sessions), QStringList{QStringLiteral("2")});
  const auto two = StartOtherStation(dir);
  QTRY_COMPARE(dir.Library()->Column(sessions), QStringList{QStringLiteral("4")});
}

// A server process that is stopped (as a frozen machine is) enforces none of its own time-outs:
// the station stops waiting at its own deadline, reports the command as failed keeping the typed
// texts, and works again on a new connection once the server does.
void LibraryTest::FrozenServerIsGivenUpAtTheStationsDeadline() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  TypeChangeIntoB(w);
  const CommandRecord typed = Shown(w);
  const QStringList pids = dir.Library()->Column(
      QStringLiteral(R"(SELECT pid FROM pg_stat_activity WHERE datname = current_database() AND )"
                     R"(application_name = 'quarvel-test' AND query NOT ILIKE 'LISTEN%')"));
  QCOMPARE(pids.size(), 1);
  const pid_t server_process = pids.front().toInt();

  QCOMPARE(::kill(server_process, SIGSTOP), 0);
  ClickRow(w, RowOf(w, "A"));
  QCOMPARE(::kill(server_process, SIGCONT), 0);

  QCOMPARE(station->dialogs.messages.size(), 1);
  const QString message = station->dialogs.messages.front().text;
  QVERIFY2(message.startsWith(QStringLiteral("Selecting test \"A\" failed.")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("the server did not answer within 7 s")),
           qPrintable(message));
  QCOMPARE(Shown(w), typed);

  ClickRow(w, RowOf(w, "A"));
  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(Shown(w), kA);
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, typed}));
}

void LibraryTest::StartupRefusesLibraryWithOneMessage_data() {
  QTest::addColumn<QString>("address");  // empty: the test library; %1: its name
  QTest::addColumn<QString>("library_sql");
  QTest::addColumn<QStringList>("said");
  QTest::addColumn<QString>("not_said");

  QTest::newRow("server down")
      << "postgresql://postgres@127.0.0.1:1/quarvel" << QString()
      << QStringList{"library quarvel on server 127.0.0.1, port 1 cannot be reached",
                     "Connection refused"}
      << QString();
  QTest::newRow("password in the address")
      << "postgresql://postgres:s3cret@127.0.0.1:1/quarvel" << QString()
      << QStringList{"holds a password", "~/.pgpass", "PGPASSFILE", "service file"} << "s3cret";
  QTest::newRow("password as a parameter")
      << "postgres://127.0.0.1:1/quarvel?user=station&password=s3cret" << QString()
      << QStringList{"holds a password"} << "s3cret";
  QTest::newRow("password in a key=value connection string")
      << "host=127.0.0.1 port=1 dbname=quarvel password=s3cret" << QString()
      << QStringList{"connection string of key=value pairs", "holds a password", "~/.pgpass"}
      << "s3cret";
  QTest::newRow("history of another shape")
      << QString() << R"(ALTER TABLE "CommandsHistory" DROP COLUMN "ChangedAt")"
      << QStringList{"has a change history table CommandsHistory of another shape",
                     "no field ChangedAt"}
      << QString();
  QTest::newRow("no table") << QString() << R"(DROP TABLE "Commands")"
                            << QStringList{"has no table \"Commands\""} << QString();
  QTest::newRow("table of another shape")
      << QString() << R"(ALTER TABLE "Commands" DROP COLUMN "Instructions")"
      << QStringList{"of another shape", "no field \"Instructions\""} << QString();
  QTest::newRow("no index") << QString() << R"(DROP INDEX "CmdID")"
                            << QStringList{"has no index \"CmdID\""} << QString();
  QTest::newRow("no trigger") << QString() << R"(DROP TRIGGER "CommandsChanged" ON "Commands")"
                              << QStringList{"has no trigger"} << QString();
}

void LibraryTest::StartupRefusesLibraryWithOneMessage() {
  QFETCH(QString, address);
  QFETCH(QString, library_sql);
  QFETCH(QStringList, said);
  QFETCH(QString, not_said);

  StationDir dir;
  dir.WriteStation(kRecords, QString::fromLatin1(kProgrammer));
  if (!address.isEmpty()) dir.Write(QStringLiteral("CommandsPos.ini"), address.toUtf8() + "\r\n");
  if (!library_sql.isEmpty()) dir.Library()->Exec(library_sql);
  const QByteArray settings_before = dir.Read(QStringLiteral("CommandsParams.ini"));
  const QStringList files_before = QDir(dir.Path(".")).entryList(QDir::Files);

  RunningStation station(dir.Folder());
  QSignalSpy failed(&station.window(), &QuarvilTest::StartupFailed);
  QVERIFY(!station.Start());

  QCOMPARE(station.dialogs.messages.size(), 1);
  const QString message = station.dialogs.messages.front().text;
  for (const QString& piece : said) QVERIFY2(message.contains(piece), qPrintable(message));
  if (!not_said.isEmpty()) QVERIFY2(!message.contains(not_said), qPrintable(message));
  QCOMPARE(failed.size(), 1);
  QCOMPARE(dir.Read(QStringLiteral("CommandsParams.ini")), settings_before);
  QCOMPARE(QDir(dir.Path(".")).entryList(QDir::Files), files_before);
}

QTEST_MAIN(LibraryTest)
#include "test_library.moc"
