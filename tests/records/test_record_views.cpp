// The two record views of the station over one table, on the core: seeks in index order, what
// one view stores and the other reads without a refresh, and a table another program changes
// meanwhile. On a SQLite file and on a library of the test run's PostgreSQL server.

#include <QTest>

#include "CoreStation.h"
#include "RecordTestHelpers.h"
#include "support/Backends.h"

using namespace records_test;

class RecordViewsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase_data();
  void init();
  void SeekFindsFirstOfDuplicatesInIndexOrder();
  void SeekThatFindsNothingLeavesTheShownTest();
  void ViewsSeeEachOthersChangesWithoutRefresh();
  void ViewsSeeChangesMadeByAnotherProgram();
};

void RecordViewsTest::initTestCase_data() { test_backend::AddRows(); }

void RecordViewsTest::init() { SELECT_ROW_BACKEND(); }

void RecordViewsTest::SeekFindsFirstOfDuplicatesInIndexOrder() {
  StationDir dir;
  dir.WriteDatabase({{"B", "b", "", ""},
                     {"D", "first D", "", ""},
                     {"A", "a", "", ""},
                     {"D", "second D", "", ""}});
  CoreStation station(dir);

  for (RecordView* view : {&station.main, &station.check}) {
    QVERIFY_OK(view->SeekId(QStringLiteral("D")));
    QVERIFY(!view->NoMatch());
    QCOMPARE(view->Current()->CommandDetail0, QStringLiteral("first D"));
  }
  QCOMPARE(station.fields.texts.CommandDetail0, QStringLiteral("first D"));
}

void RecordViewsTest::SeekThatFindsNothingLeavesTheShownTest() {
  StationDir dir;
  dir.WriteDatabase({{"PSU", "VOLT 5", "", ""}, {"psu", "VOLT 9", "", ""}});
  CoreStation station(dir);
  const CommandRecord before = station.fields.texts;

  // IDs compare exactly: letter case and blanks count.
  for (const QString& id :
       {QStringLiteral("Psu"), QStringLiteral("PSU "), QStringLiteral(" PSU")}) {
    QVERIFY_OK(station.main.SeekId(id));
    QVERIFY2(station.main.NoMatch(), qPrintable(id));
    QCOMPARE(station.fields.texts, before);
    QCOMPARE(station.main.Current()->CmdID, QStringLiteral("PSU"));
  }
  QVERIFY_OK(station.main.SeekId(QStringLiteral("psu")));
  QCOMPARE(station.fields.texts.CommandDetail0, QStringLiteral("VOLT 9"));
}

void RecordViewsTest::ViewsSeeEachOthersChangesWithoutRefresh() {
  StationDir dir;
  dir.WriteDatabase({{"A", "a", "", ""}, {"B", "b", "", ""}});
  CoreStation station(dir);

  // A record begun in the main view is stored by its next seek and found by the check view.
  QVERIFY_OK(station.main.AddNew());
  station.fields.texts.CmdID = QStringLiteral("NEW");
  QVERIFY_OK(station.check.SeekId(QStringLiteral("NEW")));
  QVERIFY(station.check.NoMatch());
  QVERIFY_OK(station.main.SeekId(QStringLiteral("NEW")));
  QVERIFY(!station.main.NoMatch());
  QVERIFY_OK(station.check.SeekId(QStringLiteral("NEW")));
  QVERIFY(!station.check.NoMatch());

  // Typed changes reach the table on the main view's next seek, where the check view reads them.
  station.fields.texts.CommandDetail0 += QStringLiteral("*RST");
  QVERIFY_OK(station.check.SeekId(QStringLiteral("NEW")));
  QCOMPARE(station.check.Current()->CommandDetail0, QString());
  QVERIFY_OK(station.main.SeekId(QStringLiteral("A")));
  QVERIFY_OK(station.check.SeekId(QStringLiteral("NEW")));
  QCOMPARE(station.check.Current()->CommandDetail0, QStringLiteral("*RST"));

  // A record deleted through the main view is no longer found by the check view.
  QVERIFY_OK(station.main.SeekId(QStringLiteral("NEW")));
  const Result<bool> deleted = station.main.Delete();
  QVERIFY_OK(deleted);
  QVERIFY(*deleted);
  QVERIFY_OK(station.check.SeekId(QStringLiteral("NEW")));
  QVERIFY(station.check.NoMatch());
  QCOMPARE(dir.Records(), (QList<CommandRecord>{{"A", "a", "", ""}, {"B", "b", "", ""}}));
}

void RecordViewsTest::ViewsSeeChangesMadeByAnotherProgram() {
  StationDir dir;
  dir.WriteDatabase({{"A", "a", "", ""}, {"B", "b", "", ""}});
  CoreStation station(dir);

  dir.ExecuteSql(QStringLiteral(
      "INSERT INTO Commands VALUES ('C', 'c', '', ''); DELETE FROM Commands WHERE CmdID = 'B';"
      "UPDATE Commands SET CommandDetail0 = 'a2' WHERE CmdID = 'A';"));

  for (RecordView* view : {&station.main, &station.check}) {
    QVERIFY_OK(view->SeekId(QStringLiteral("C")));
    QVERIFY(!view->NoMatch());
    QVERIFY_OK(view->SeekId(QStringLiteral("B")));
    QVERIFY(view->NoMatch());
  }
  QCOMPARE(station.fields.texts, (CommandRecord{"C", "c", "", ""}));
  QVERIFY_OK(station.main.SeekId(QStringLiteral("A")));
  QCOMPARE(station.fields.texts, (CommandRecord{"A", "a2", "", ""}));
  // The list shows the table as it stood at the last walk.
  QCOMPARE(Sorted(station.list.items), (QStringList{"A", "B"}));
}

QTEST_GUILESS_MAIN(RecordViewsTest)
#include "test_record_views.moc"
