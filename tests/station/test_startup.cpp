#include "support/RunningStation.h"
#include "support/StationDir.h"

#include <QTest>

class StartupTest : public QObject {
  Q_OBJECT
 private slots:
  void ListsTestsAndShowsFirstInNaturalOrder();
};

void StartupTest::ListsTestsAndShowsFirstInNaturalOrder() {
  StationDir dir;
  dir.WriteStation({{"PSU-02", "VOLT 5", "OUTP ON", "Check"}, {"DMM-01", "*RST", "CONF:VOLT", ""}},
                   QStringLiteral("916"));
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  QCOMPARE(w.lstTestIDs->count(), 2);
  QCOMPARE(w.lstTestIDs->item(0)->text(), QStringLiteral("DMM-01"));
  QCOMPARE(w.txtTestId->text(), QStringLiteral("PSU-02"));
  QCOMPARE(w.txtCommand[0]->text(), QStringLiteral("VOLT 5"));
  QCOMPARE(w.cmdOperatorProgrammer->text(), QStringLiteral("Programmer"));
}

QTEST_MAIN(StartupTest)
#include "test_startup.moc"
