#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include "StationFiles.h"
#include "core/records/database/PgClientLibrary.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "support/WindowFixture.h"

Q_DECLARE_METATYPE(station_files::Entry)

class StartupTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }
  void ListsTestsAndShowsFirstInNaturalOrder();
  void PostgresqlClientIsLoadedOnlyForALibrary();
  void LocationFileFirstLine_data();
  void LocationFileFirstLine();
  void RefusedStartChangesNothing_data();
  void RefusedStartChangesNothing();

 private:
  WindowFixture fixture_;
};

void StartupTest::ListsTestsAndShowsFirstInNaturalOrder() {
  fixture_.dir().WriteStation(
      {{"PSU-02", "VOLT 5", "OUTP ON", "Check"}, {"DMM-01", "*RST", "CONF:VOLT", ""}},
      QStringLiteral("916"));
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->count(), 2);
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->Text(0), QStringLiteral("DMM-01"));
  QCOMPARE(Control<TextBox>(w, "txtTestId")->text(), QStringLiteral("PSU-02"));
  QCOMPARE(Control<TextBox>(w, "txtCommand(0)")->text(), QStringLiteral("VOLT 5"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));
}

namespace {

bool PostgresqlClientLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libpq.so");
}

}  // namespace

// A station on a SQLite file starts without the PostgreSQL client and the libraries it brings;
// the client is loaded the first time a library is reached, and a client that cannot be loaded
// is named with the loader's reason.
void StartupTest::PostgresqlClientIsLoadedOnlyForALibrary() {
  fixture_.dir().WriteStation({{"DMM-01", "*RST", "CONF:VOLT", ""}});
  QVERIFY(fixture_.Start());
  QVERIFY(!PostgresqlClientLoaded());

  QVERIFY(OpenPgClient());
  QVERIFY(PostgresqlClientLoaded());

  PgClientLibrary missing("libquarvel-no-such-client.so.5");
  const Result<void> not_found = missing.Open();
  QVERIFY(!not_found);
  QVERIFY2(not_found.Error().contains(QLatin1String("The PostgreSQL client library "
                                                    "(libquarvel-no-such-client.so.5) could not "
                                                    "be loaded: libquarvel-no-such-client.so.5: "
                                                    "cannot open shared object file")),
           qPrintable(not_found.Error()));
  // A library of another kind loads but lacks the client's calls.
  PgClientLibrary other("libsqlite3.so.0");
  const Result<void> no_calls = other.Open();
  QVERIFY(!no_calls);
  QVERIFY2(no_calls.Error().contains(QLatin1String("undefined symbol: PQbackendPID")),
           qPrintable(no_calls.Error()));
  QVERIFY(other.PQbackendPID == nullptr);
}

void StartupTest::LocationFileFirstLine_data() {
  QTest::addColumn<QByteArray>("location_file");
  QTest::newRow("CR LF and more lines") << QByteArray("Commands.db\r\nignored.db\r\n");
  QTest::newRow("no line end") << QByteArray("Commands.db");
  QTest::newRow("LF alone") << QByteArray("Commands.db\nignored.db\n");
}

void StartupTest::LocationFileFirstLine() {
  QFETCH(QByteArray, location_file);
  fixture_.dir().WriteStation({{"DMM-01", "*RST", "CONF:VOLT", ""}});
  fixture_.dir().Write(QStringLiteral("CommandsPos.ini"), location_file);
  QVERIFY(fixture_.Start());
  QVERIFY(fixture_.station().dialogs.messages.isEmpty());
  QCOMPARE(Control<TextBox>(fixture_.station().window(), "txtTestId")->text(),
           QStringLiteral("DMM-01"));
}

void StartupTest::RefusedStartChangesNothing_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<station_files::Entry>("entry");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("problem");
  using station_files::Entry;
  const QString settings = QStringLiteral("CommandsParams.ini");
  QTest::newRow("settings missing")
      << settings << Entry::kMissing << QByteArray() << "was not found";
  QTest::newRow("settings malformed")
      << settings << Entry::kBytes << QByteArray("0\r\n1\r\n") << "holds 2 lines";
  QTest::newRow("settings a FIFO") << settings << Entry::kFifo << QByteArray() << "it is a FIFO";
  QTest::newRow("impossible hash cost on line 7")
      << settings << Entry::kBytes
      << QByteArray(
             "0\r\n1\r\n2\r\n5\r\n6\r\n7\r\n$argon2id$v=19$m=4194304,t=2,p=1$"
             "c2FsdHNhbHRzYWx0c2FsdA$aGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGhoaGg\r\n0\r\n")
      << "beyond what the station accepts";
  QTest::newRow("board table malformed")
      << QStringLiteral("GpibBoards.ini") << Entry::kBytes << QByteArray("0=ni-488\r\n")
      << "\"ni-488\" is not a board kind";
}

// A database made before the change history existed would get it at the start-up; a start-up
// that is refused adds nothing to it and leaves every file of the folder as it was.
void StartupTest::RefusedStartChangesNothing() {
  QFETCH(QString, name);
  QFETCH(station_files::Entry, entry);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, problem);
  fixture_.dir().WriteStation({{"DMM-01", "*RST", "CONF:VOLT", ""}});
  fixture_.dir().ExecuteSql(QStringLiteral("DROP TABLE CommandsHistory"));
  QVERIFY(station_files::Put(fixture_.dir(), name, entry, bytes));
  const auto before = station_files::Snapshot(fixture_.dir());
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(problem)));

  QVERIFY(!fixture_.Start());

  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
  QVERIFY2(fixture_.station().dialogs.messages[0].text.contains(problem),
           qPrintable(fixture_.station().dialogs.messages[0].text));
  QCOMPARE(station_files::Snapshot(fixture_.dir()), before);
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
