#include <QTest>

#include "support/MainWindowControls.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowFixture.h"

class StartupTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }
  void ListsTestsAndShowsFirstInNaturalOrder();
  void LocationFileFirstLine_data();
  void LocationFileFirstLine();

 private:
  WindowFixture fixture_;
};

void StartupTest::ListsTestsAndShowsFirstInNaturalOrder() {
  fixture_.dir().WriteStation(
      {{"PSU-02", "VOLT 5", "OUTP ON", "Check"}, {"DMM-01", "*RST", "CONF:VOLT", ""}},
      QStringLiteral("916"));
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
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
  fixture_.dir().WriteStation({{"DMM-01", "*RST", "CONF:VOLT", ""}});
  fixture_.dir().Write(QStringLiteral("CommandsPos.ini"), location_file);
  QVERIFY(fixture_.Start());
  QVERIFY(fixture_.station().dialogs.messages.isEmpty());
  QCOMPARE(Ui(fixture_.station().window()).txtTestId->text(), QStringLiteral("DMM-01"));
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
