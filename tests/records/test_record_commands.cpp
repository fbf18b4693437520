// The test list and the record commands on the running station: choosing a test in the list,
// Add/Find, Delete, and the storing of typed changes when the main view moves.

#include <QSignalSpy>
#include <QTest>

#include "RecordTestHelpers.h"
#include "support/MainWindowControls.h"
#include "support/TestLibrary.h"

using namespace records_test;

namespace {

// Rowid order C, A, B: the station shows C first, the list reads A, B, C.
const TestRecord kC{"C", "*RST", "CONF:VOLT", "Connect the probe"};
const TestRecord kA{"A", "VOLT 5", "OUTP ON", "Check the fuse\r\nthen the load"};
const TestRecord kB{"B", "FREQ 1k", "", ""};
const QList<TestRecord> kRecords{kC, kA, kB};

const QString kAddQuestion = QStringLiteral("Add New Record ?");
const QString kAddTitle = QStringLiteral("Add New Record Yes/No");

enum class Gesture { Click, DownArrow, EndKey, TypedLetter };

bool AskedToAdd(const ScriptedDialogs::Shown& shown) {
  return shown.text == kAddQuestion && shown.title == kAddTitle &&
         shown.buttons == MessageButtons::YesNo && shown.icon == MessageIcon::None;
}

}  // namespace

Q_DECLARE_METATYPE(Gesture)

class RecordCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase_data();
  void init();
  void ChoosingAnItemShowsItsTest_data();
  void ChoosingAnItemShowsItsTest();
  void ChoosingTheShownTestAgainStoresTypedChanges();
  void TypedChangesAreStoredWhenAnotherTestIsChosen();
  void EditedInstructionsKeepWhatWasNotTyped_data();
  void EditedInstructionsKeepWhatWasNotTyped();
  void ChoosingItemWithoutIdDoesNothing();
  void ChoosingRemovedTestOffersToAddIt_data();
  void ChoosingRemovedTestOffersToAddIt();
  void DoubleClickOnRemovedTestAsksOnce();

  void AddFindShowsExistingTestWithoutQuestion();
  void AddFindStopsWithoutChange_data();
  void AddFindStopsWithoutChange();
  void AddFindAddsNewIdExactlyAsTyped_data();
  void AddFindAddsNewIdExactlyAsTyped();
  void AddFindRefusesToAddIdLongerThanField_data();
  void AddFindRefusesToAddIdLongerThanField();
  void AddFindStoresTypedChangesBeforeMoving_data();
  void AddFindStoresTypedChangesBeforeMoving();
  void CheckViewSeesAddAndDeleteWithoutRefresh();

  void DeleteRemovesShownTestAndRebuildsList();
  void DeleteCancelledChangesNothing();
  void DeleteWithNoTestShownAsksNothing();
  void DeleteOfOnlyTestEmptiesListAndFields();
  void DeleteNeverRemovesAnotherRecord_data();
  void DeleteNeverRemovesAnotherRecord();
};

void RecordCommandsTest::initTestCase_data() { test_backend::AddRows(); }

void RecordCommandsTest::init() {
  QFETCH_GLOBAL(Backend, backend);
  const QString cannot_run = test_backend::Select(backend);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

void RecordCommandsTest::ChoosingAnItemShowsItsTest_data() {
  QTest::addColumn<Gesture>("gesture");
  QTest::addColumn<QString>("password");
  QTest::addColumn<TestRecord>("shown");

  QTest::newRow("mouse click") << Gesture::Click << kProgrammer << kB;
  QTest::newRow("mouse click, Operator") << Gesture::Click << kOperator << kB;
  QTest::newRow("down arrow into the list") << Gesture::DownArrow << kProgrammer << kA;
  QTest::newRow("End key") << Gesture::EndKey << kOperator << kC;
  QTest::newRow("first letter of an ID") << Gesture::TypedLetter << kProgrammer << kB;
}

void RecordCommandsTest::ChoosingAnItemShowsItsTest() {
  QFETCH(Gesture, gesture);
  QFETCH(QString, password);
  QFETCH(TestRecord, shown);

  StationDir dir;
  auto station = StartStation(dir, kRecords, password);
  QuarvilTest& w = station->window();
  switch (gesture) {
    case Gesture::Click:
      ClickRow(w, 1);
      break;
    case Gesture::DownArrow:
      QTest::keyClick(Ui(w).lstTestIDs, Qt::Key_Down);
      break;
    case Gesture::EndKey:
      ClickRow(w, 0);
      QTest::keyClick(Ui(w).lstTestIDs, Qt::Key_End);
      break;
    case Gesture::TypedLetter:
      QTest::keyClick(Ui(w).lstTestIDs, Qt::Key_B, Qt::NoModifier);
      break;
  }

  QCOMPARE(SelectedTexts(w), QStringList{shown.CmdID});
  QCOMPARE(Shown(w), shown);
  QVERIFY(station->dialogs.messages.isEmpty());
  QCOMPARE(dir.Records(), kRecords);
}

void RecordCommandsTest::ChoosingTheShownTestAgainStoresTypedChanges() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "A"));
  TypeAtEnd(Ui(w).txtCommand[1], QStringLiteral(";*OPC?"));
  QCOMPARE(dir.Records(), kRecords);

  ClickRow(w, RowOf(w, "A"));

  const TestRecord edited{"A", "VOLT 5", "OUTP ON;*OPC?", kA.Instructions};
  QCOMPARE(dir.Records(), (QList<TestRecord>{kC, edited, kB}));
  QCOMPARE(Shown(w), edited);
}

void RecordCommandsTest::TypedChangesAreStoredWhenAnotherTestIsChosen() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "B"));
  TypeAtEnd(Ui(w).txtCommand[0], QStringLiteral(" HZ"));
  TypeAtEnd(Ui(w).txtCommand[1], QStringLiteral("VOLT 2"));
  TypeAtEnd(Ui(w).txtTestInstructions, QStringLiteral("Warm up\n10 minutes"));

  ClickRow(w, RowOf(w, "A"));
  const TestRecord edited{"B", "FREQ 1k HZ", "VOLT 2", "Warm up\r\n10 minutes"};
  QCOMPARE(dir.Records(), (QList<TestRecord>{kC, kA, edited}));
  QCOMPARE(Shown(w), kA);

  QTest::keyClick(Ui(w).lstTestIDs, Qt::Key_Down);
  QCOMPARE(Shown(w), edited);
  QVERIFY(station->dialogs.messages.isEmpty());
}

void RecordCommandsTest::EditedInstructionsKeepWhatWasNotTyped_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("new_line");  // Shift+Enter before the typed text
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("stored_after");

  const QString nbsp(QChar::Nbsp);
  QTest::newRow("no-break space") << "Set 5" + nbsp + "V\r\nthen wait" << false << "!"
                                  << "Set 5" + nbsp + "V\r\nthen wait!";
  QTest::newRow("line break typed with Shift+Enter") << "Warm up" << true << "10 minutes"
                                                     << "Warm up\r\n10 minutes";
}

void RecordCommandsTest::EditedInstructionsKeepWhatWasNotTyped() {
  QFETCH(QString, stored);
  QFETCH(bool, new_line);
  QFETCH(QString, typed);
  QFETCH(QString, stored_after);

  StationDir dir;
  auto station = StartStation(dir, {kC, {"E", "*RST", "", stored}});
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "E"));
  TypeAtEnd(Ui(w).txtTestInstructions, QString());
  if (new_line) QTest::keyClick(Ui(w).txtTestInstructions, Qt::Key_Return, Qt::ShiftModifier);
  TypeAtEnd(Ui(w).txtTestInstructions, typed);

  ClickRow(w, RowOf(w, "C"));

  QCOMPARE(dir.Records(), (QList<TestRecord>{kC, {"E", "*RST", "", stored_after}}));
  QVERIFY(station->dialogs.messages.isEmpty());
}

void RecordCommandsTest::ChoosingItemWithoutIdDoesNothing() {
  StationDir dir;
  dir.WriteDatabase(kRecords);
  dir.ExecuteSql(QStringLiteral("INSERT INTO Commands (CmdID, CommandDetail0) VALUES (NULL, 'x')"));
  dir.WriteDefaultSettings(QString::fromLatin1(kProgrammer));
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  TypeAtEnd(Ui(w).txtCommand[0], QStringLiteral(" typed"));

  ClickRow(w, RowOf(w, ""));

  QCOMPARE(Shown(w), (TestRecord{"C", "*RST typed", "CONF:VOLT", "Connect the probe"}));
  QCOMPARE(dir.Records().front(), kC);
  QVERIFY(station.dialogs.messages.isEmpty());
}

void RecordCommandsTest::ChoosingRemovedTestOffersToAddIt_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QList<TestRecord>>("stored");
  QTest::addColumn<TestRecord>("shown");

  QTest::newRow("Yes") << int(kResultYes) << kProgrammer << QList<TestRecord>{kC, kB, OnlyId("A")}
                       << OnlyId("A");
  QTest::newRow("Yes, Operator") << int(kResultYes) << kOperator
                                 << QList<TestRecord>{kC, kB, OnlyId("A")} << OnlyId("A");
  QTest::newRow("No") << int(kResultNo) << kProgrammer << QList<TestRecord>{kC, kB} << kC;
}

void RecordCommandsTest::ChoosingRemovedTestOffersToAddIt() {
  QFETCH(int, answer);
  QFETCH(QString, password);
  QFETCH(QList<TestRecord>, stored);
  QFETCH(TestRecord, shown);

  StationDir dir;
  auto station = StartStation(dir, kRecords, password);
  QuarvilTest& w = station->window();
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'A'"));
  QSignalSpy list_rebuilds(Ui(w).lstTestIDs->model(), &QAbstractItemModel::modelReset);
  station->dialogs.AnswerNext(answer);

  ClickRow(w, RowOf(w, "A"));

  QCOMPARE(station->dialogs.messages.size(), 1);
  QVERIFY(AskedToAdd(station->dialogs.messages.front()));
  QCOMPARE(dir.Records(), stored);
  QCOMPARE(Shown(w), shown);
  // The list is not rebuilt: the ID is one of its items already.
  QCOMPARE(list_rebuilds.count(), 0);
  QCOMPARE(ListTexts(w), (QStringList{"A", "B", "C"}));
  QCOMPARE(SelectedTexts(w), QStringList{"A"});
}

void RecordCommandsTest::DoubleClickOnRemovedTestAsksOnce() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'B'"));
  station->dialogs.AnswerNext(kResultNo);
  station->dialogs.AnswerNext(kResultNo);

  DoubleClickRow(w, RowOf(w, "B"));

  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(Shown(w), kC);
}

void RecordCommandsTest::AddFindShowsExistingTestWithoutQuestion() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "C"));
  QSignalSpy list_rebuilds(Ui(w).lstTestIDs->model(), &QAbstractItemModel::modelReset);
  station->dialogs.TypeNext(QStringLiteral("A"));

  ClickAsUser(Ui(w).cmdAddFind);

  QCOMPARE(station->dialogs.inputs.size(), 1);
  const auto& input = station->dialogs.inputs.front();
  QCOMPARE(input.text, QStringLiteral("Please Enter Test Reference to Add or Find."));
  QCOMPARE(input.title, QStringLiteral("Test Reference Add/Find"));
  QVERIFY(station->dialogs.messages.isEmpty());
  QCOMPARE(Shown(w), kA);
  QCOMPARE(list_rebuilds.count(), 0);
  QCOMPARE(SelectedTexts(w), QStringList{"C"});
  QCOMPARE(dir.Records(), kRecords);
}

void RecordCommandsTest::AddFindStopsWithoutChange_data() {
  QTest::addColumn<QString>("typed");  // empty: Cancel, or OK on an empty entry
  QTest::addColumn<int>("questions");

  QTest::newRow("cancelled or empty") << QString() << 0;
  QTest::newRow("new ID answered No") << QStringLiteral("D") << 1;
}

void RecordCommandsTest::AddFindStopsWithoutChange() {
  QFETCH(QString, typed);
  QFETCH(int, questions);

  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "B"));
  TypeAtEnd(Ui(w).txtCommand[1], QStringLiteral("typed"));
  QSignalSpy list_rebuilds(Ui(w).lstTestIDs->model(), &QAbstractItemModel::modelReset);
  station->dialogs.TypeNext(typed);
  station->dialogs.AnswerNext(kResultNo);

  ClickAsUser(Ui(w).cmdAddFind);

  QCOMPARE(station->dialogs.messages.size(), questions);
  if (questions > 0) QVERIFY(AskedToAdd(station->dialogs.messages.front()));
  QCOMPARE(dir.Records(), kRecords);
  QCOMPARE(Shown(w), (TestRecord{"B", "FREQ 1k", "typed", ""}));
  QCOMPARE(list_rebuilds.count(), 0);
  QCOMPARE(SelectedTexts(w), QStringList{"B"});
}

void RecordCommandsTest::AddFindAddsNewIdExactlyAsTyped_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<QStringList>("listed");

  QTest::newRow("new ID") << QStringLiteral("D-7") << QStringList{"A", "B", "C", "D-7"};
  QTest::newRow("blanks around it") << QStringLiteral("  B ") << QStringList{"  B ", "A", "B", "C"};
  QTest::newRow("differs only in case") << QStringLiteral("a") << QStringList{"A", "a", "B", "C"};
  QTest::newRow("longest ID") << QString(50, QLatin1Char('Z'))
                              << QStringList{"A", "B", "C", QString(50, QLatin1Char('Z'))};
}

void RecordCommandsTest::AddFindAddsNewIdExactlyAsTyped() {
  QFETCH(QString, id);
  QFETCH(QStringList, listed);

  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "B"));
  station->dialogs.TypeNext(id);

  ClickAsUser(Ui(w).cmdAddFind);

  QCOMPARE(station->dialogs.messages.size(), 1);
  QVERIFY(AskedToAdd(station->dialogs.messages.front()));
  QCOMPARE(dir.Records(), (QList<TestRecord>{kC, kA, kB, OnlyId(id)}));
  QCOMPARE(ListTexts(w), listed);
  QVERIFY(SelectedTexts(w).isEmpty());
  QCOMPARE(Shown(w), OnlyId(id));

  // A second Add/Find with the same ID finds the record instead of adding another.
  ClickRow(w, RowOf(w, "A"));
  station->dialogs.TypeNext(id);
  ClickAsUser(Ui(w).cmdAddFind);
  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(dir.Records().size(), 4);
  QCOMPARE(Shown(w), OnlyId(id));
}

void RecordCommandsTest::AddFindRefusesToAddIdLongerThanField_data() {
  QTest::addColumn<bool>("exists");

  QTest::newRow("new ID") << false;
  QTest::newRow("existing ID made by another program") << true;
}

void RecordCommandsTest::AddFindRefusesToAddIdLongerThanField() {
  QFETCH(bool, exists);

  const QString long_id(51, QLatin1Char('L'));
  QList<TestRecord> records = kRecords;
  if (exists) records.append({long_id, "long", "", ""});
  StationDir dir;
  auto station = StartStation(dir, records);
  QuarvilTest& w = station->window();
  station->dialogs.TypeNext(long_id);

  ClickAsUser(Ui(w).cmdAddFind);

  QCOMPARE(dir.Records(), records);
  if (exists) {
    QVERIFY(station->dialogs.messages.isEmpty());
    QCOMPARE(Shown(w), records.back());
    return;
  }
  QCOMPARE(station->dialogs.messages.size(), 1);
  const auto& refusal = station->dialogs.messages.front();
  QVERIFY2(refusal.text.contains(long_id) && refusal.text.contains("at most 50"),
           qPrintable(refusal.text));
  QCOMPARE(refusal.buttons, MessageButtons::Ok);
  QCOMPARE(Shown(w), kC);
  QCOMPARE(ListTexts(w), (QStringList{"A", "B", "C"}));
}

void RecordCommandsTest::AddFindStoresTypedChangesBeforeMoving_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<QList<TestRecord>>("stored");

  const TestRecord edited_b{"B", "FREQ 1k", "", "Use the BNC lead"};
  QTest::newRow("finds a test") << QStringLiteral("A") << QList<TestRecord>{kC, kA, edited_b};
  QTest::newRow("adds a test") << QStringLiteral("E")
                               << QList<TestRecord>{kC, kA, edited_b, OnlyId("E")};
}

void RecordCommandsTest::AddFindStoresTypedChangesBeforeMoving() {
  QFETCH(QString, id);
  QFETCH(QList<TestRecord>, stored);

  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "B"));
  TypeAtEnd(Ui(w).txtTestInstructions, QStringLiteral("Use the BNC lead"));
  station->dialogs.TypeNext(id);

  ClickAsUser(Ui(w).cmdAddFind);

  QCOMPARE(dir.Records(), stored);
  QCOMPARE(Ui(w).txtTestId->text(), id);
}

void RecordCommandsTest::CheckViewSeesAddAndDeleteWithoutRefresh() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  auto& dialogs = station->dialogs;

  dialogs.TypeNext(QStringLiteral("N"));
  ClickAsUser(Ui(w).cmdAddFind);  // asks, Yes adds
  dialogs.TypeNext(QStringLiteral("N"));
  ClickAsUser(Ui(w).cmdAddFind);  // finds without asking
  QCOMPARE(dialogs.messages.size(), 1);

  ClickAsUser(Ui(w).cmdDelete);  // the shown test, N
  QCOMPARE(dialogs.messages.size(), 2);
  dialogs.TypeNext(QStringLiteral("N"));
  dialogs.AnswerNext(kResultNo);
  ClickAsUser(Ui(w).cmdAddFind);  // asks again: N is gone
  QCOMPARE(dialogs.messages.size(), 3);
  QVERIFY(AskedToAdd(dialogs.messages.back()));
  QCOMPARE(dir.Records(), kRecords);
}

void RecordCommandsTest::DeleteRemovesShownTestAndRebuildsList() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "C"));
  ClickRow(w, RowOf(w, "A"));
  TypeAtEnd(Ui(w).txtCommand[0], QStringLiteral(" edited"));

  ClickAsUser(Ui(w).cmdDelete);

  QCOMPARE(station->dialogs.messages.size(), 1);
  const auto& question = station->dialogs.messages.front();
  QCOMPARE(question.text, QStringLiteral("Do you really want to Delete this Record"));
  QCOMPARE(question.title, QStringLiteral("Delete Record"));
  QCOMPARE(question.buttons, MessageButtons::OkCancel);
  QCOMPARE(question.icon, MessageIcon::None);
  QCOMPARE(dir.Records(), (QList<TestRecord>{kC, kB}));
  QCOMPARE(ListTexts(w), (QStringList{"B", "C"}));
  QVERIFY(SelectedTexts(w).isEmpty());
  // The first record in natural order, not the first item of the list.
  QCOMPARE(Shown(w), kC);
}

void RecordCommandsTest::DeleteCancelledChangesNothing() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "B"));
  TypeAtEnd(Ui(w).txtCommand[0], QStringLiteral(" edited"));
  station->dialogs.AnswerNext(kResultCancel);

  ClickAsUser(Ui(w).cmdDelete);

  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(dir.Records(), kRecords);
  QCOMPARE(Shown(w), (TestRecord{"B", "FREQ 1k edited", "", ""}));
  QCOMPARE(ListTexts(w), (QStringList{"A", "B", "C"}));
}

void RecordCommandsTest::DeleteWithNoTestShownAsksNothing() {
  StationDir dir;
  auto station = StartStation(dir, {});
  QuarvilTest& w = station->window();

  ClickAsUser(Ui(w).cmdDelete);

  QVERIFY(station->dialogs.messages.isEmpty());
  QVERIFY(dir.Records().isEmpty());
}

void RecordCommandsTest::DeleteOfOnlyTestEmptiesListAndFields() {
  StationDir dir;
  auto station = StartStation(dir, {kA});
  QuarvilTest& w = station->window();

  ClickAsUser(Ui(w).cmdDelete);

  QVERIFY(dir.Records().isEmpty());
  QVERIFY(ListTexts(w).isEmpty());
  QCOMPARE(Shown(w), TestRecord{});
  QVERIFY(!w.Session().datCommands.Current());
  ClickAsUser(Ui(w).cmdDelete);
  QCOMPARE(station->dialogs.messages.size(), 1);
}

void RecordCommandsTest::DeleteNeverRemovesAnotherRecord_data() {
  QTest::addColumn<QList<TestRecord>>("records");
  QTest::addColumn<QString>("shown_id");
  QTest::addColumn<QString>("other_program");
  QTest::addColumn<QList<TestRecord>>("remaining");

  QTest::newRow("shown test removed")
      << kRecords << "A"
      << "DELETE FROM Commands WHERE CmdID = 'A'" << QList<TestRecord>{kC, kB};
  QTest::newRow("shown test removed, a duplicate remains")
      << QList<TestRecord>{kC, kA, kB, {"A", "other A", "", ""}} << "A"
      << "DELETE FROM Commands WHERE rowid = 2"
      << QList<TestRecord>{kC, kB, {"A", "other A", "", ""}};
  QTest::newRow("shown test removed, its rowid given to a new test")
      << kRecords << "B"
      << "DELETE FROM Commands WHERE CmdID = 'B'; INSERT INTO Commands VALUES ('F', 'f', '', '')"
      << QList<TestRecord>{kC, kA, {"F", "f", "", ""}};
}

void RecordCommandsTest::DeleteNeverRemovesAnotherRecord() {
  QFETCH(QList<TestRecord>, records);
  QFETCH(QString, shown_id);
  QFETCH(QString, other_program);
  QFETCH(QList<TestRecord>, remaining);

  StationDir dir;
  auto station = StartStation(dir, records);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, shown_id));
  TypeAtEnd(Ui(w).txtCommand[1], QStringLiteral(" typed"));
  dir.ExecuteSql(other_program);

  ClickAsUser(Ui(w).cmdDelete);

  QCOMPARE(dir.Records(), remaining);
  QCOMPARE(station->dialogs.messages.size(), 2);
  const QString told = station->dialogs.messages.back().text;
  QVERIFY2(told.contains(QStringLiteral("\"%1\" no longer exists").arg(shown_id)),
           qPrintable(told));
  QStringList listed;
  for (const TestRecord& record : remaining) listed.append(record.CmdID);
  std::sort(listed.begin(), listed.end());
  QCOMPARE(ListTexts(w), listed);
  QCOMPARE(Shown(w), remaining.front());
}

QTEST_MAIN(RecordCommandsTest)
#include "test_record_commands.moc"
