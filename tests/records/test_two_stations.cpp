// Two stations on one test database, each with its own connections: a record changed at one
// station while the other shows it with typed changes, the same new ID added at both, and another
// program's changes (an import) shown at a running station without a command.

#include <QTest>
#include <QWindow>

#include "RecordTestHelpers.h"
#include "core/records/RecordBoxes.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/UserInput.h"
#include "support/WindowControl.h"

using namespace records_test;

namespace {

// B with instructions of two lines, as a conflict question shows them.
const CommandRecord kTwoLineB{"B", "FREQ 1k", "", "Use the\r\nshort cable"};
const QList<CommandRecord> kTwoLineRecords{kC, kA, kTwoLineB};
// Station one types a second command line into B; station two changes the first one and stores.
const CommandRecord kOnesB{"B", "FREQ 1k", "AMPL 2", "Use the\r\nshort cable"};
const CommandRecord kTwosB{"B", "FREQ 1k;*WAI", "", "Use the\r\nshort cable"};

}  // namespace

class TwoStationsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase_data();
  void init();
  void StoringOverAnotherStationsChangeAsks_data();
  void StoringOverAnotherStationsChangeAsks();
  void SameNewIdAddedAtBothStationsGivesOneRecord();
  void AnotherProgramsChangesShowWithoutACommand();
};

void TwoStationsTest::initTestCase_data() { test_backend::AddRows(); }

void TwoStationsTest::init() { SELECT_ROW_BACKEND(); }

void TwoStationsTest::StoringOverAnotherStationsChangeAsks_data() {
  QTest::addColumn<int>("answer");  // 0: the default button
  QTest::addColumn<CommandRecord>("stored_b");
  QTest::addColumn<CommandRecord>("shown");

  QTest::newRow("yes keeps the typed version") << int(kResultYes) << kOnesB << kA;
  QTest::newRow("no takes the stored version") << int(kResultNo) << kTwosB << kA;
  QTest::newRow("default stores nothing and stays") << 0 << kTwosB << kOnesB;
}

void TwoStationsTest::StoringOverAnotherStationsChangeAsks() {
  QFETCH(int, answer);
  QFETCH(CommandRecord, stored_b);
  QFETCH(CommandRecord, shown);

  StationDir dir;
  auto one = StartStation(dir, kTwoLineRecords);
  const auto other_station = StartOtherStation(dir);
  RunningStation& two = *other_station;
  Choose(*one, "B");
  Choose(two, "B");
  TypeAtEnd(Control<TextBox>(one->window(), "txtCommand(1)"), QStringLiteral("AMPL 2"));
  TypeAtEnd(Control<TextBox>(two.window(), "txtCommand(0)"), QStringLiteral(";*WAI"));
  Choose(two, "A");
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, kTwosB}));

  if (answer != 0) one->dialogs.AnswerNext(answer);
  Choose(*one, "A");

  QCOMPARE(one->dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& question = one->dialogs.messages.front();
  QCOMPARE(question.title, QString::fromLatin1(RecordBoxes::kConflictTitle));
  QCOMPARE(question.buttons, MessageButtons::YesNoDefaultCancel);
  QVERIFY2(question.text.contains("Your version:\nCommand Line 1: FREQ 1k\nCommand Line 2: AMPL 2"),
           qPrintable(question.text));
  QVERIFY2(question.text.contains("The stored version:\nCommand Line 1: FREQ 1k;*WAI\n"
                                  "Command Line 2: \nTest Instructions: Use the\nshort cable"),
           qPrintable(question.text));
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, stored_b}));
  QCOMPARE(Shown(one->window()), shown);
  if (answer != 0) return;

  // Stored nothing: the typed texts are still pending, and the next move asks again.
  one->dialogs.AnswerNext(kResultYes);
  Choose(*one, "A");
  QCOMPARE(one->dialogs.messages.size(), 2);
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, kOnesB}));
  QCOMPARE(Shown(one->window()), kA);
}

void TwoStationsTest::SameNewIdAddedAtBothStationsGivesOneRecord() {
  StationDir dir;
  auto one = StartStation(dir, kTwoLineRecords);
  const auto other_station = StartOtherStation(dir);
  RunningStation& two = *other_station;
  // While station one asks whether to add N, station two adds N.
  bool added_at_two = false;
  one->dialogs.on_message = [&](const ScriptedDialogs::Shown& shown) {
    if (shown.text != QStringLiteral("Add New Record ?") || added_at_two) return;
    added_at_two = true;
    two.dialogs.TypeNext(QStringLiteral("N"));
    ClickAsUser(Control<QPushButton>(two.window(), "cmdAddFind"));
  };
  Use(*one);
  one->dialogs.TypeNext(QStringLiteral("N"));

  ClickAsUser(Control<QPushButton>(one->window(), "cmdAddFind"));

  QVERIFY(added_at_two);
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, kTwoLineB, OnlyId("N")}));
  QCOMPARE(Shown(one->window()), OnlyId("N"));
  QCOMPARE(one->station().Session().datCommands().Bookmark(),
           two.station().Session().datCommands().Bookmark());
  QCOMPARE(ListTexts(one->window()), (QStringList{"A", "B", "C", "N"}));
  QCOMPARE(one->dialogs.messages.size(), 1);  // the question, and no failure
  QCOMPARE(two.dialogs.messages.size(), 1);
}

void TwoStationsTest::AnotherProgramsChangesShowWithoutACommand() {
  constexpr int kLiveWaitMs = 5000;
  StationDir dir;
  auto station = StartStation(dir, kTwoLineRecords);
  Choose(*station, QStringLiteral("B"));

  // As an import with --replace would: one test removed, one changed, one added.
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'A'"));
  dir.ExecuteSql(QStringLiteral("UPDATE Commands SET CommandDetail1 = 'AMPL 1' WHERE CmdID = 'B'"));
  dir.ExecuteSql(QStringLiteral("INSERT INTO Commands (CmdID) VALUES ('D')"));

  QTRY_COMPARE_WITH_TIMEOUT(ListTexts(station->window()), (QStringList{"B", "C", "D"}),
                            kLiveWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(Shown(station->window()).CommandDetail1, QStringLiteral("AMPL 1"),
                            kLiveWaitMs);
  QCOMPARE(SelectedTexts(station->window()), QStringList{"B"});
  QVERIFY(station->dialogs.messages.isEmpty());
}

QTEST_MAIN(TwoStationsTest)
#include "test_two_stations.moc"
