// The test list and the record commands on the running station, for what only the window shows:
// the gestures that choose a test in the list, the boxes' texts as stored, and the buttons that
// start Add/Find and Delete. What the commands decide is tested on the core, in
// test_record_catalog.

#include <QSignalSpy>
#include <QTest>

#include "RecordTestHelpers.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/UserInput.h"
#include "support/WindowControl.h"

using namespace records_test;

namespace {

// The add question and title are checked on the window's commands just as on the core's.
const QString kAddQuestion = QStringLiteral("Add New Record ?");
const QString kAddTitle = QStringLiteral("Add New Record Yes/No");

// Ways a user picks a list item; each one must end with a single item selected and its test in the
// boxes.
enum class Gesture { Click, DownArrow, EndKey, TypedLetter };

bool AskedToAdd(const ScriptedDialogs::Shown& shown) {
  return shown.text == kAddQuestion && shown.title == kAddTitle &&
         shown.buttons == MessageButtons::YesNo && shown.icon == MessageIcon::None;
}

}  // namespace

// Registers Gesture so that addColumn and QFETCH can carry it as test data.
Q_DECLARE_METATYPE(Gesture)

class RecordCommandsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase_data();
  void init();
  void ChoosingAnItemShowsItsTest_data();
  void ChoosingAnItemShowsItsTest();
  void EditedInstructionsKeepWhatWasNotTyped_data();
  void EditedInstructionsKeepWhatWasNotTyped();
  void ValuesStoredAsOtherTypesStoreWithoutAConflict_data();
  void ValuesStoredAsOtherTypesStoreWithoutAConflict();
  void ChoosingRemovedTestOffersToAddIt_data();
  void ChoosingRemovedTestOffersToAddIt();
  void DoubleClickOnRemovedTestAsksOnce();

  void AddFindAddsNewIdExactlyAsTyped_data();
  void AddFindAddsNewIdExactlyAsTyped();
  void CheckViewSeesAddAndDeleteWithoutRefresh();

  void DeleteRemovesShownTestAndRebuildsList();
};

// Global data rows: QTest runs every slot below once for each row added here.
void RecordCommandsTest::initTestCase_data() { test_backend::AddRows(); }

// Runs before every test of every row, selecting that row's backend before the station starts.
void RecordCommandsTest::init() { SELECT_ROW_BACKEND(); }

void RecordCommandsTest::ChoosingAnItemShowsItsTest_data() {
  QTest::addColumn<Gesture>("gesture");
  QTest::addColumn<QString>("password");
  QTest::addColumn<CommandRecord>("shown");

  // The list holds A, B, C. Row 1 is B, Down into the list gives A, End after clicking row 0 gives
  // C, and typing B gives B. The Operator rows check the same list in the Operator layout.
  QTest::newRow("mouse click") << Gesture::Click << kProgrammer << kB;
  QTest::newRow("mouse click, Operator") << Gesture::Click << kOperator << kB;
  QTest::newRow("down arrow into the list") << Gesture::DownArrow << kProgrammer << kA;
  QTest::newRow("End key") << Gesture::EndKey << kOperator << kC;
  QTest::newRow("first letter of an ID") << Gesture::TypedLetter << kProgrammer << kB;
}

void RecordCommandsTest::ChoosingAnItemShowsItsTest() {
  QFETCH(Gesture, gesture);
  QFETCH(QString, password);
  QFETCH(CommandRecord, shown);

  StationDir dir;
  auto station = StartStation(dir, kRecords, password);
  QuarvilTest& w = station->window();
  switch (gesture) {
    case Gesture::Click:
      ClickRow(w, 1);
      break;
    case Gesture::DownArrow:
      QTest::keyClick(Control<SortedListBox>(w, "lstTestIDs"), Qt::Key_Down);
      break;
    case Gesture::EndKey:
      ClickRow(w, 0);
      QTest::keyClick(Control<SortedListBox>(w, "lstTestIDs"), Qt::Key_End);
      break;
    case Gesture::TypedLetter:
      QTest::keyClick(Control<SortedListBox>(w, "lstTestIDs"), Qt::Key_B, Qt::NoModifier);
      break;
  }

  QCOMPARE(SelectedTexts(w), QStringList{shown.CmdID});
  QCOMPARE(Shown(w), shown);
  // Choosing only reads: no message is shown and the file is unchanged.
  QVERIFY(station->dialogs.messages.isEmpty());
  QCOMPARE(dir.Records(), kRecords);
}

void RecordCommandsTest::EditedInstructionsKeepWhatWasNotTyped_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("new_line");  // Shift+Enter before the typed text
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("stored_after");

  // A no-break space and a stored CR LF must come back unchanged through the instructions box;
  // only the typed "!" is added.
  const QString nbsp(QChar::Nbsp);
  QTest::newRow("no-break space") << "Set 5" + nbsp + "V\r\nthen wait" << false << "!"
                                  << "Set 5" + nbsp + "V\r\nthen wait!";
  // Shift+Enter puts a line break after "Warm up", stored as CR LF.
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
  // An empty TypeAtEnd comes before Shift+Enter, so the line break goes at the end of the stored
  // text, where the expected value has it.
  TypeAtEnd(Control<MultiLineTextBox>(w, "txtTestInstructions"), QString());
  if (new_line)
    QTest::keyClick(Control<MultiLineTextBox>(w, "txtTestInstructions"), Qt::Key_Return,
                    Qt::ShiftModifier);
  TypeAtEnd(Control<MultiLineTextBox>(w, "txtTestInstructions"), typed);

  // Choosing C is what stores E's edited instructions.
  ClickRow(w, RowOf(w, "C"));

  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, {"E", "*RST", "", stored_after}}));
  QVERIFY(station->dialogs.messages.isEmpty());
}

void RecordCommandsTest::ValuesStoredAsOtherTypesStoreWithoutAConflict_data() {
  QTest::addColumn<QString>("sql");  // run by another program on test E
  // Another program rewrites E's values with other storage types, which SQLite accepts in any
  // column. The station must show them as text and store over them without asking.
  QTest::newRow("instructions as a BLOB")
      << "UPDATE Commands SET Instructions = CAST(Instructions AS BLOB) WHERE CmdID = 'E'";
  QTest::newRow("ID as a BLOB")
      << "UPDATE Commands SET CmdID = CAST(CmdID AS BLOB) WHERE CmdID = 'E'";
  QTest::newRow("command line 2 as a number")
      << "UPDATE Commands SET CommandDetail1 = 42 WHERE CmdID = 'E'";
}

void RecordCommandsTest::ValuesStoredAsOtherTypesStoreWithoutAConflict() {
  if (test_backend::Current() == Backend::Postgres) {
    QSKIP("a library's fields are text, which its schema check holds to");
  }
  QFETCH(QString, sql);
  StationDir dir;
  auto station = StartStation(dir, {kC, {"E", "*RST", "42", "Warm up"}});
  dir.ExecuteSql(sql);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "E"));
  // The BLOB and the number still show as the text they held: *RST, 42, Warm up.
  QCOMPARE(Shown(w), (CommandRecord{"E", "*RST", "42", "Warm up"}));
  TypeAtEnd(Control<TextBox>(w, "txtCommand(0)"), QStringLiteral(";*CLS"));

  ClickRow(w, RowOf(w, "C"));

  QVERIFY(station->dialogs.messages.isEmpty());  // no question whether to store over a change
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, {"E", "*RST;*CLS", "42", "Warm up"}}));
}

void RecordCommandsTest::ChoosingRemovedTestOffersToAddIt_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("password");
  QTest::addColumn<QList<CommandRecord>>("stored");
  QTest::addColumn<CommandRecord>("shown");

  // The answers themselves are the core's (test_record_catalog); here the Operator layout's list.
  QTest::newRow("Yes, Operator") << int(kResultYes) << kOperator
                                 << QList<CommandRecord>{kC, kB, OnlyId("A")} << OnlyId("A");
}

void RecordCommandsTest::ChoosingRemovedTestOffersToAddIt() {
  QFETCH(int, answer);
  QFETCH(QString, password);
  QFETCH(QList<CommandRecord>, stored);
  QFETCH(CommandRecord, shown);

  StationDir dir;
  auto station = StartStation(dir, kRecords, password);
  QuarvilTest& w = station->window();
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'A'"));
  // A reset of the list's model counts as a rebuild; zero resets show the items were kept.
  QSignalSpy list_rebuilds(Control<SortedListBox>(w, "lstTestIDs")->model(),
                           &QAbstractItemModel::modelReset);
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
  // A second No is queued so that a second question, if asked, would be answered and show up in
  // the count.
  station->dialogs.AnswerNext(kResultNo);

  DoubleClickRow(w, RowOf(w, "B"));

  QCOMPARE(station->dialogs.messages.size(), 1);
  // After No the fields show C, the first record left in natural order.
  QCOMPARE(Shown(w), kC);
}

void RecordCommandsTest::AddFindAddsNewIdExactlyAsTyped_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<QStringList>("listed");

  // The list's order for IDs the core adds exactly as typed (test_record_catalog).
  QTest::newRow("blanks around it") << QStringLiteral("  B ") << QStringList{"  B ", "A", "B", "C"};
  // The list sorts "  B " before A, and "a" between A and B.
  QTest::newRow("differs only in case") << QStringLiteral("a") << QStringList{"A", "a", "B", "C"};
}

void RecordCommandsTest::AddFindAddsNewIdExactlyAsTyped() {
  QFETCH(QString, id);
  QFETCH(QStringList, listed);

  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "B"));
  station->dialogs.TypeNext(id);

  ClickAsUser(Control<QPushButton>(w, "cmdAddFind"));

  QCOMPARE(station->dialogs.messages.size(), 1);
  QVERIFY(AskedToAdd(station->dialogs.messages.front()));
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, kB, OnlyId(id)}));
  QCOMPARE(ListTexts(w), listed);
  // The new test is shown in the boxes, but no list item is selected.
  QVERIFY(SelectedTexts(w).isEmpty());
  QCOMPARE(Shown(w), OnlyId(id));

  // A second Add/Find with the same ID finds the record instead of adding another.
  ClickRow(w, RowOf(w, "A"));
  // After moving to A, the same ID is found, not added: still one question and four records.
  station->dialogs.TypeNext(id);
  ClickAsUser(Control<QPushButton>(w, "cmdAddFind"));
  QCOMPARE(station->dialogs.messages.size(), 1);
  QCOMPARE(dir.Records().size(), 4);
  QCOMPARE(Shown(w), OnlyId(id));
}

void RecordCommandsTest::CheckViewSeesAddAndDeleteWithoutRefresh() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  auto& dialogs = station->dialogs;

  dialogs.TypeNext(QStringLiteral("N"));
  ClickAsUser(Control<QPushButton>(w, "cmdAddFind"));  // asks, Yes adds
  dialogs.TypeNext(QStringLiteral("N"));
  ClickAsUser(Control<QPushButton>(w, "cmdAddFind"));  // finds without asking
  QCOMPARE(dialogs.messages.size(), 1);

  ClickAsUser(Control<QPushButton>(w, "cmdDelete"));  // the shown test, N
  QCOMPARE(dialogs.messages.size(), 2);
  dialogs.TypeNext(QStringLiteral("N"));
  dialogs.AnswerNext(kResultNo);
  ClickAsUser(Control<QPushButton>(w, "cmdAddFind"));  // asks again: N is gone
  QCOMPARE(dialogs.messages.size(), 3);
  QVERIFY(AskedToAdd(dialogs.messages.back()));
  // No to the third question leaves only the three starting records; N's add and delete left
  // nothing behind.
  QCOMPARE(dir.Records(), kRecords);
}

void RecordCommandsTest::DeleteRemovesShownTestAndRebuildsList() {
  StationDir dir;
  auto station = StartStation(dir, kRecords);
  QuarvilTest& w = station->window();
  ClickRow(w, RowOf(w, "C"));
  ClickRow(w, RowOf(w, "A"));
  // The typed " edited" goes with the deleted record and is stored nowhere.
  TypeAtEnd(Control<TextBox>(w, "txtCommand(0)"), QStringLiteral(" edited"));

  ClickAsUser(Control<QPushButton>(w, "cmdDelete"));

  QCOMPARE(station->dialogs.messages.size(), 1);
  const auto& question = station->dialogs.messages.front();
  QCOMPARE(question.text, QStringLiteral("Do you really want to Delete this Record"));
  QCOMPARE(question.title, QStringLiteral("Delete Record"));
  QCOMPARE(question.buttons, MessageButtons::OkCancel);
  QCOMPARE(question.icon, MessageIcon::None);
  // Only A is removed. The list is rebuilt to B and C with no selection.
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kB}));
  QCOMPARE(ListTexts(w), (QStringList{"B", "C"}));
  QVERIFY(SelectedTexts(w).isEmpty());
  // The first record in natural order, not the first item of the list.
  QCOMPARE(Shown(w), kC);
}

QTEST_MAIN(RecordCommandsTest)
#include "test_record_commands.moc"
