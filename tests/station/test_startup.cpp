#include <QTest>

#include "support/MainWindowControls.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

class StartupTest : public QObject {
  Q_OBJECT
 private slots:
  void ListsTestsAndShowsFirstInNaturalOrder();
  void LocationFileFirstLine_data();
  void LocationFileFirstLine();
};

void StartupTest::ListsTestsAndShowsFirstInNaturalOrder() {
  StationDir dir;
  dir.WriteStation({{"PSU-02", "VOLT 5", "OUTP ON", "Check"}, {"DMM-01", "*RST", "CONF:VOLT", ""}},
                   QStringLiteral("916"));
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  QCOMPARE(Ui(w).lstTestIDs->count(), 2);
  QCOMPARE(Ui(w).lstTestIDs->Text(0), QStringLiteral("DMM-01"));
  QCOMPARE(Ui(w).txtTestId->text(), QStringLiteral("PSU-02"));
  QCOMPARE(Ui(w).txtCommand[0]->text(), QStringLiteral("VOLT 5"));
  QCOMPARE(Ui(w).cmdOperatorProgrammer->text(), QStringLiteral("Programmer"));
}

void StartupTest::LocationFileFirstLine_data() {
  QTest::addColumn<QByteArray>("location_file");
  QTest::newRow("CR LF and more lines") << QByteArray("Commands.db\r\nignored.db\r\n");
  QTest::newRow("no line end") << QByteArray("Commands.db");
  QTest::newRow("LF alone") << QByteArray("Commands.db\nignored.db\n");
}

void StartupTest::LocationFileFirstLine() {
  QFETCH(QByteArray, location_file);
  StationDir dir;
  dir.WriteStation({{"DMM-01", "*RST", "CONF:VOLT", ""}});
  dir.Write(QStringLiteral("CommandsPos.ini"), location_file);
  RunningStation station;
  QVERIFY(station.Start());
  QVERIFY(station.dialogs.messages.isEmpty());
  QCOMPARE(Ui(station.window()).txtTestId->text(), QStringLiteral("DMM-01"));
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
