// The record commands of the core: Select, Add/Find and Delete over the station's two record
// views, with the dialogs answered by the test, on a SQLite file and on a library of the test
// run's PostgreSQL server. What only the window shows (the list's gestures, the boxes' texts) is
// tested on the running station in test_record_commands.

#include <QTest>

#include "CoreStation.h"
#include "RecordTestHelpers.h"
#include "support/Backends.h"

using namespace records_test;

namespace {

// Drives the station's core (CoreStation) with scripted dialogs and no window. Each test writes a
// records file through StationDir and opens a core over it. It queues answers or typed entries on
// station.dialogs, then runs Choose, AddOrFindTest or DeleteTest. It then checks the stored rows
// in natural order (dir.Records), the fields' texts, the list's items, selection and rebuild
// count, and the messages shown. Changes by another program are made with dir.ExecuteSql between
// steps, so the commands meet a file that no longer matches what the station shows.
const QString kAddQuestion = QStringLiteral("Add New Record ?");
const QString kAddTitle = QStringLiteral("Add New Record Yes/No");

// True only for the add question exactly as the commands ask it: text, title, Yes/No buttons and
// no icon must all match. A refusal or a delete question therefore never counts.
bool AskedToAdd(const ScriptedDialogs::Shown& shown) {
  return shown.text == kAddQuestion && shown.title == kAddTitle &&
         shown.buttons == MessageButtons::YesNo && shown.icon == MessageIcon::None;
}

}  // namespace

class RecordCatalogTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase_data();
  void init();

  void ChoosingTheShownTestAgainStoresTypedChanges();
  void TypedChangesAreStoredWhenAnotherTestIsChosen();
  void ChoosingItemWithoutIdDoesNothing();
  void ChoosingRemovedTestOffersToAddIt_data();
  void ChoosingRemovedTestOffersToAddIt();

  void AddFindShowsExistingTestWithoutQuestion();
  void AddFindStopsWithoutChange_data();
  void AddFindStopsWithoutChange();
  void AddFindAddsNewIdExactlyAsTyped_data();
  void AddFindAddsNewIdExactlyAsTyped();
  void AddFindRefusesToAddIdLongerThanField_data();
  void AddFindRefusesToAddIdLongerThanField();
  void AddFindStoresTypedChangesBeforeMoving_data();
  void AddFindStoresTypedChangesBeforeMoving();

  void DeleteCancelledChangesNothing();
  void DeleteWithNoTestShownAsksNothing();
  void DeleteOfOnlyTestEmptiesListAndFields();
  void DeleteNeverRemovesAnotherRecord_data();
  void DeleteNeverRemovesAnotherRecord();
};

// Global data rows: QTest runs every slot below once for each row added here.
void RecordCatalogTest::initTestCase_data() { test_backend::AddRows(); }

// Runs before every test of every row, so the row's backend is selected before the test writes its
// StationDir.
void RecordCatalogTest::init() { SELECT_ROW_BACKEND(); }

void RecordCatalogTest::ChoosingTheShownTestAgainStoresTypedChanges() {
  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("A");
  station.fields.texts.CommandDetail1 += QStringLiteral(";*OPC?");
  // Typing only changes the fields; nothing is written to the file until a test is chosen.
  QCOMPARE(dir.Records(), kRecords);

  // Choosing the ID already shown still stores. A's second line, OUTP ON plus ;*OPC?, is written
  // into A's own row, which keeps its place between C and B.
  station.Choose("A");

  const CommandRecord edited{"A", "VOLT 5", "OUTP ON;*OPC?", kA.Instructions};
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, edited, kB}));
  QCOMPARE(station.fields.texts, edited);
  QVERIFY(station.dialogs.messages.isEmpty());
}

void RecordCatalogTest::TypedChangesAreStoredWhenAnotherTestIsChosen() {
  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("B");
  station.fields.texts.CommandDetail0 += QStringLiteral(" HZ");
  station.fields.texts.CommandDetail1 += QStringLiteral("VOLT 2");
  // The CR LF typed into the instructions is stored as typed and read back unchanged.
  station.fields.texts.Instructions += QStringLiteral("Warm up\r\n10 minutes");

  // Choosing A first stores B's three typed fields, then shows A. Choosing B again reads the edit
  // back from the file.
  station.Choose("A");
  const CommandRecord edited{"B", "FREQ 1k HZ", "VOLT 2", "Warm up\r\n10 minutes"};
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, edited}));
  QCOMPARE(station.fields.texts, kA);

  station.Choose("B");
  QCOMPARE(station.fields.texts, edited);
  QVERIFY(station.dialogs.messages.isEmpty());
}

void RecordCatalogTest::ChoosingItemWithoutIdDoesNothing() {
  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  // Another program adds a row whose CmdID is NULL; the fields still show C, the test shown at
  // start.
  dir.ExecuteSql(QStringLiteral("INSERT INTO Commands (CmdID, CommandDetail0) VALUES (NULL, 'x')"));
  station.fields.texts.CommandDetail0 += QStringLiteral(" typed");

  // Choosing an empty ID neither stores the typed text into C nor moves. The fields keep "*RST
  // typed" and C's row is unchanged.
  station.Choose(QString());

  QCOMPARE(station.fields.texts,
           (CommandRecord{"C", "*RST typed", "CONF:VOLT", "Connect the probe"}));
  QCOMPARE(dir.Records().front(), kC);
  QVERIFY(station.dialogs.messages.isEmpty());
}

void RecordCatalogTest::ChoosingRemovedTestOffersToAddIt_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QList<CommandRecord>>("stored");
  QTest::addColumn<CommandRecord>("shown");

  // Yes appends a row holding only the ID A after B and shows it. No leaves C and B and shows C,
  // the first record left in natural order.
  QTest::newRow("Yes") << int(kResultYes) << QList<CommandRecord>{kC, kB, OnlyId("A")}
                       << OnlyId("A");
  QTest::newRow("No") << int(kResultNo) << QList<CommandRecord>{kC, kB} << kC;
}

void RecordCatalogTest::ChoosingRemovedTestOffersToAddIt() {
  QFETCH(int, answer);
  QFETCH(QList<CommandRecord>, stored);
  QFETCH(CommandRecord, shown);

  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  // A is removed behind the station's back, so the station's list still holds A.
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'A'"));
  station.dialogs.AnswerNext(answer);

  station.Choose("A");

  QCOMPARE(station.dialogs.messages.size(), 1);
  QVERIFY(AskedToAdd(station.dialogs.messages.front()));
  QCOMPARE(dir.Records(), stored);
  QCOMPARE(station.fields.texts, shown);
  // The list is not rebuilt: the ID is one of its items already.
  QCOMPARE(station.list.rebuilds, 0);
  QCOMPARE(Sorted(station.list.items), (QStringList{"A", "B", "C"}));
  QCOMPARE(station.list.selected, std::optional<QString>("A"));
}

void RecordCatalogTest::AddFindShowsExistingTestWithoutQuestion() {
  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("C");
  station.dialogs.TypeNext(QStringLiteral("A"));

  station.commands.AddOrFindTest();

  // One input box is asked. An existing ID is shown without the add question, and the list keeps C
  // selected without a rebuild.
  QCOMPARE(station.dialogs.inputs.size(), 1);
  const auto& input = station.dialogs.inputs.front();
  QCOMPARE(input.text, QStringLiteral("Please Enter Test Reference to Add or Find."));
  QCOMPARE(input.title, QStringLiteral("Test Reference Add/Find"));
  QVERIFY(station.dialogs.messages.isEmpty());
  QCOMPARE(station.fields.texts, kA);
  QCOMPARE(station.list.rebuilds, 0);
  QCOMPARE(station.list.selected, std::optional<QString>("C"));
  QCOMPARE(dir.Records(), kRecords);
}

void RecordCatalogTest::AddFindStopsWithoutChange_data() {
  QTest::addColumn<QString>("typed");  // empty: Cancel, or OK on an empty entry
  QTest::addColumn<int>("questions");

  // An empty entry stops before any question, so the queued No is never used. D is new, so the add
  // question is asked once and No stops there.
  QTest::newRow("cancelled or empty") << QString() << 0;
  QTest::newRow("new ID answered No") << QStringLiteral("D") << 1;
}

void RecordCatalogTest::AddFindStopsWithoutChange() {
  QFETCH(QString, typed);
  QFETCH(int, questions);

  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("B");
  station.fields.texts.CommandDetail1 += QStringLiteral("typed");
  station.dialogs.TypeNext(typed);
  station.dialogs.AnswerNext(kResultNo);

  station.commands.AddOrFindTest();

  QCOMPARE(station.dialogs.messages.size(), questions);
  if (questions > 0) QVERIFY(AskedToAdd(station.dialogs.messages.front()));
  QCOMPARE(dir.Records(), kRecords);
  // B's typed "typed" stays in the fields and is not stored: a stopped Add/Find writes nothing.
  QCOMPARE(station.fields.texts, (CommandRecord{"B", "FREQ 1k", "typed", ""}));
  QCOMPARE(station.list.rebuilds, 0);
  QCOMPARE(station.list.selected, std::optional<QString>("B"));
}

void RecordCatalogTest::AddFindAddsNewIdExactlyAsTyped_data() {
  QTest::addColumn<QString>("id");

  // Each ID is stored exactly as typed, untrimmed and with its case kept. "  B " and "a" become
  // new tests beside B and A. An ID of exactly kTestIdLimit characters is still accepted.
  QTest::newRow("new ID") << QStringLiteral("D-7");
  QTest::newRow("blanks around it") << QStringLiteral("  B ");
  QTest::newRow("differs only in case") << QStringLiteral("a");
  QTest::newRow("longest ID") << QString(RecordCatalog::kTestIdLimit, QLatin1Char('Z'));
}

void RecordCatalogTest::AddFindAddsNewIdExactlyAsTyped() {
  QFETCH(QString, id);

  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("B");
  station.dialogs.TypeNext(id);

  station.commands.AddOrFindTest();

  QCOMPARE(station.dialogs.messages.size(), 1);
  QVERIFY(AskedToAdd(station.dialogs.messages.front()));
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kA, kB, OnlyId(id)}));
  QCOMPARE(Sorted(station.list.items), Sorted({"A", "B", "C", id}));
  // The new test is shown in the fields, but no list item is selected.
  QVERIFY(!station.list.selected);
  QCOMPARE(station.fields.texts, OnlyId(id));

  // A second Add/Find with the same ID finds the record instead of adding another.
  station.Choose("A");
  // After moving to A, typing the same ID again finds the row added above. The message count stays
  // at 1 and the file still holds four records.
  station.dialogs.TypeNext(id);
  station.commands.AddOrFindTest();
  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(dir.Records().size(), 4);
  QCOMPARE(station.fields.texts, OnlyId(id));
}

void RecordCatalogTest::AddFindRefusesToAddIdLongerThanField_data() {
  QTest::addColumn<bool>("exists");

  // An over-long ID already in the file, written by WriteDatabase rather than through Add/Find, is
  // found and shown without a refusal; only adding is limited.
  QTest::newRow("new ID") << false;
  QTest::newRow("existing ID made by another program") << true;
}

void RecordCatalogTest::AddFindRefusesToAddIdLongerThanField() {
  QFETCH(bool, exists);

  // One character over the limit. The refusal must name this ID and say "at most 50", so the test
  // expects the limit to be 50.
  const QString long_id(RecordCatalog::kTestIdLimit + 1, QLatin1Char('L'));
  QList<CommandRecord> records = kRecords;
  if (exists) records.append({long_id, "long", "", ""});
  StationDir dir;
  dir.WriteDatabase(records);
  CoreStation station(dir);
  station.dialogs.TypeNext(long_id);

  station.commands.AddOrFindTest();

  QCOMPARE(dir.Records(), records);
  if (exists) {
    QVERIFY(station.dialogs.messages.isEmpty());
    QCOMPARE(station.fields.texts, records.back());
    return;
  }
  // Refused: one OK-only message, nothing stored, the fields stay on C as shown at start, and the
  // list stays A, B, C.
  QCOMPARE(station.dialogs.messages.size(), 1);
  const auto& refusal = station.dialogs.messages.front();
  QVERIFY2(refusal.text.contains(long_id) && refusal.text.contains("at most 50"),
           qPrintable(refusal.text));
  QCOMPARE(refusal.buttons, MessageButtons::Ok);
  QCOMPARE(station.fields.texts, kC);
  QCOMPARE(Sorted(station.list.items), (QStringList{"A", "B", "C"}));
}

void RecordCatalogTest::AddFindStoresTypedChangesBeforeMoving_data() {
  QTest::addColumn<QString>("id");
  QTest::addColumn<QList<CommandRecord>>("stored");

  // B's typed instructions are stored before Add/Find moves, whether it moves to the existing A or
  // to a new E, which is appended after B.
  const CommandRecord edited_b{"B", "FREQ 1k", "", "Use the BNC lead"};
  QTest::newRow("finds a test") << QStringLiteral("A") << QList<CommandRecord>{kC, kA, edited_b};
  QTest::newRow("adds a test") << QStringLiteral("E")
                               << QList<CommandRecord>{kC, kA, edited_b, OnlyId("E")};
}

void RecordCatalogTest::AddFindStoresTypedChangesBeforeMoving() {
  QFETCH(QString, id);
  QFETCH(QList<CommandRecord>, stored);

  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("B");
  station.fields.texts.Instructions += QStringLiteral("Use the BNC lead");
  station.dialogs.TypeNext(id);

  station.commands.AddOrFindTest();

  QCOMPARE(dir.Records(), stored);
  QCOMPARE(station.fields.texts.CmdID, id);
}

void RecordCatalogTest::DeleteCancelledChangesNothing() {
  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("B");
  station.fields.texts.CommandDetail0 += QStringLiteral(" edited");
  // Cancel on the delete question keeps the row, keeps " edited" in the fields unstored, and
  // leaves the list unrebuilt.
  station.dialogs.AnswerNext(kResultCancel);

  station.commands.DeleteTest();

  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(dir.Records(), kRecords);
  QCOMPARE(station.fields.texts, (CommandRecord{"B", "FREQ 1k edited", "", ""}));
  QCOMPARE(station.list.rebuilds, 0);
}

void RecordCatalogTest::DeleteWithNoTestShownAsksNothing() {
  StationDir dir;
  dir.WriteDatabase({});
  CoreStation station(dir);

  // An empty file shows no test, so Delete returns without asking anything.
  station.commands.DeleteTest();

  QVERIFY(station.dialogs.messages.isEmpty());
  QVERIFY(dir.Records().isEmpty());
}

void RecordCatalogTest::DeleteOfOnlyTestEmptiesListAndFields() {
  StationDir dir;
  dir.WriteDatabase({kA});
  CoreStation station(dir);

  station.commands.DeleteTest();

  QVERIFY(dir.Records().isEmpty());
  QVERIFY(station.list.items.isEmpty());
  QCOMPARE(station.fields.texts, CommandRecord{});
  // After the last record goes there is no current record, and the fields are cleared to an empty
  // CommandRecord.
  QVERIFY(!station.main.Current());
  // With nothing shown, a second Delete asks nothing: the one message counted is the first
  // Delete's question.
  station.commands.DeleteTest();
  QCOMPARE(station.dialogs.messages.size(), 1);
}

void RecordCatalogTest::DeleteNeverRemovesAnotherRecord_data() {
  QTest::addColumn<QList<CommandRecord>>("records");
  QTest::addColumn<QString>("shown_id");
  QTest::addColumn<QString>("other_program");
  QTest::addColumn<QList<CommandRecord>>("remaining");

  // Another program changes the file between showing and deleting. It removes the shown A; or it
  // removes the shown A by rowid 2 (natural order C, A, B) while a second A stays; or it removes B
  // and then inserts F into the emptied table. Delete must never remove the remaining A or F.
  QTest::newRow("shown test removed")
      << kRecords << "A"
      << "DELETE FROM Commands WHERE CmdID = 'A'" << QList<CommandRecord>{kC, kB};
  QTest::newRow("shown test removed, a duplicate remains")
      << QList<CommandRecord>{kC, kA, kB, {"A", "other A", "", ""}} << "A"
      << "DELETE FROM Commands WHERE rowid = 2"
      << QList<CommandRecord>{kC, kB, {"A", "other A", "", ""}};
  QTest::newRow("shown test removed, its rowid given to a new test")
      << kRecords << "B"
      << "DELETE FROM Commands WHERE CmdID = 'B'; INSERT INTO Commands VALUES ('F', 'f', '', '')"
      << QList<CommandRecord>{kC, kA, {"F", "f", "", ""}};
}

void RecordCatalogTest::DeleteNeverRemovesAnotherRecord() {
  QFETCH(QList<CommandRecord>, records);
  QFETCH(QString, shown_id);
  QFETCH(QString, other_program);
  QFETCH(QList<CommandRecord>, remaining);

  StationDir dir;
  dir.WriteDatabase(records);
  CoreStation station(dir);
  station.Choose(shown_id);
  station.fields.texts.CommandDetail1 += QStringLiteral(" typed");
  dir.ExecuteSql(other_program);

  station.commands.DeleteTest();

  // Nothing more is removed, and the typed " typed" is stored nowhere. The two messages are the
  // delete question and then the notice that the shown ID no longer exists.
  QCOMPARE(dir.Records(), remaining);
  QCOMPARE(station.dialogs.messages.size(), 2);
  const QString told = station.dialogs.messages.back().text;
  QVERIFY2(told.contains(QStringLiteral("\"%1\" no longer exists").arg(shown_id)),
           qPrintable(told));
  QStringList listed;
  for (const CommandRecord& record : remaining) listed.append(record.CmdID);
  // The list is read again from what remains, and the fields show the first remaining record in
  // natural order.
  QCOMPARE(Sorted(station.list.items), Sorted(listed));
  QCOMPARE(station.fields.texts, remaining.front());
}

QTEST_GUILESS_MAIN(RecordCatalogTest)
#include "test_record_catalog.moc"
