// The change history of a test database: what the station's record view writes with every add,
// change and delete (driven through the window's real bound fields, and once through the running
// window), what an import writes, what the history command shows, and that a change and its
// record are stored together or not at all.

#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include "../records/RecordTestHelpers.h"
#include "LibraryTestHelpers.h"
#include "core/records/RecordView.h"
#include "core/records/database/SqliteDatabase.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/history/ChangeHistory.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/UserInput.h"
#include "support/WindowControl.h"
#include "ui/station/BoundFields.h"
#include "ui/toolkit/MultiLineTextBox.h"

using namespace library_test;

namespace {

using records_test::kA;
using records_test::kB;

// The main window's four boxes and its record view over the station's database, without the
// window around them.
struct BoundView {
  explicit BoundView(const StationDir& dir) : fields(&id, &command0, &command1, &instructions) {
    view.Bind(&fields);
    view.SetDatabaseName(dir.Path("Commands.db"));
    Must(view.Refresh());
    view.SetIndex(QString::fromLatin1(RecordView::kIndex));
  }

  QLineEdit id;
  QLineEdit command0;
  QLineEdit command1;
  MultiLineTextBox instructions;
  BoundFields fields;
  RecordView view{QStringLiteral("datCommands")};
};

QList<change_history::Entry> Entries(const StationDir& dir) {
  const auto db = Must(SqliteDatabase::Open(dir.Path("Commands.db")));
  return Must(change_history::Read(*db));
}

enum class Write { Add, Change, Delete };
enum class Failure { ReadOnlyFile, HistoryRefused };

// Makes the history table refuse new rows, as a full disk or a broken table would.
void RefuseHistoryRows(const StationDir& dir) {
  dir.ExecuteSql(
      QStringLiteral("CREATE TRIGGER RefuseRows BEFORE INSERT ON CommandsHistory BEGIN "
                     "SELECT RAISE(ABORT, 'history refused'); END"));
}

bool SqlFails(const StationDir& dir, const char* sql, QString& message) {
  sqlite3* db = nullptr;
  sqlite3_open(dir.Path("Commands.db").toUtf8().constData(), &db);
  char* error = nullptr;
  const bool failed = sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK;
  message = QString::fromUtf8(error != nullptr ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  return failed;
}

}  // namespace

Q_DECLARE_METATYPE(Write)
Q_DECLARE_METATYPE(Failure)

class ChangeHistoryTest : public QObject {
  Q_OBJECT
 private slots:
  void ViewAddChangeAndDeleteAreRecorded();
  void FieldsTypedBackUnchangedRecordNothing();
  void RenamedTestIsFoundUnderEitherId();
  void FailedStoreLeavesNeitherChangeNorHistory_data();
  void FailedStoreLeavesNeitherChangeNorHistory();
  void HistoryCannotBeChangedOrDeleted();
  void ImportIsRecordedWithEachTest();
  void HistoryCommandShowsChangesNewestFirst();
  void ImportGivesOldDatabaseItsHistory();
  void OldDatabaseTheStationMayNotWriteTurnsHistoryOff();
  void StationStartGivesOldDatabaseItsHistoryAndWindowChangesAreRecorded();
};

void ChangeHistoryTest::ViewAddChangeAndDeleteAreRecorded() {
  StationDir dir;
  WriteStation(dir, {kA, kB});
  BoundView bound(dir);
  Must(bound.view.Seek("A"));
  bound.command0.setText("VOLT 6");
  bound.instructions.setPlainText("Check the fuse");
  Must(bound.view.Seek("B"));  // stores the typed changes of A
  Must(bound.view.AddNew());
  bound.id.setText("N");
  bound.command1.setText("MEAS?");
  Must(bound.view.StorePending());
  QVERIFY(Must(bound.view.Delete()));

  QCOMPARE(dir.Records(), (QList<CommandRecord>{{"A", "VOLT 6", "OUTP ON", "Check the fuse"}, kB}));
  QCOMPARE(HistoryRows(dir.Path("Commands.db")),
           (QStringList{"change|A|CommandDetail0,Instructions|window", "add|N|NULL|window",
                        "delete|N|NULL|window"}));
  const auto entries = Entries(dir);  // newest first
  QCOMPARE(entries.size(), 3);
  const change_history::Entry& change = entries[2];
  QCOMPARE(change.old_values->CommandDetail0, QString("VOLT 5"));
  QCOMPARE(change.new_values->CommandDetail0, QString("VOLT 6"));
  QCOMPARE(change.old_values->Instructions, kA.Instructions);
  QCOMPARE(change.new_values->Instructions, QString("Check the fuse"));
  QCOMPARE(change.host, change_history::ThisHost());
  QCOMPARE(change.user_name, change_history::ThisUser());
  QCOMPARE(entries[1].new_values, (std::optional<CommandRecord>({"N", "", "MEAS?", ""})));
  QCOMPARE(entries[0].old_values, (std::optional<CommandRecord>({"N", "", "MEAS?", ""})));
  const QDateTime when = QDateTime::fromString(change.changed_at, Qt::ISODateWithMs);
  QVERIFY(when.isValid());
  QCOMPARE(when.timeSpec(), Qt::UTC);
}

void ChangeHistoryTest::FieldsTypedBackUnchangedRecordNothing() {
  StationDir dir;
  WriteStation(dir, {kA, kB});
  BoundView bound(dir);
  Must(bound.view.Seek("B"));
  bound.command0.setText("FREQ 2k");
  bound.command0.setText("FREQ 1k");
  Must(bound.view.Seek("A"));
  QCOMPARE(HistoryRows(dir.Path("Commands.db")), QStringList());
}

void ChangeHistoryTest::RenamedTestIsFoundUnderEitherId() {
  StationDir dir;
  WriteStation(dir, {kA, kB});
  {
    BoundView bound(dir);
    Must(bound.view.Seek("A"));
    bound.id.setText("A-2");
    Must(bound.view.Seek("B"));
  }
  QCOMPARE(HistoryRows(dir.Path("Commands.db")), QStringList{"change|A-2|CmdID|window"});
  for (const char* id : {"A", "A-2"}) {
    const ToolRun run = RunTool(dir, {"history", id});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains("change  \"A-2\"  via window\n    CmdID: \"A\" -> \"A-2\"\n"),
             run.out.constData());
  }
  QCOMPARE(RunTool(dir, {"history", "B"}).out, QByteArray("No changes recorded for B.\n"));
}

void ChangeHistoryTest::FailedStoreLeavesNeitherChangeNorHistory_data() {
  QTest::addColumn<Failure>("failure");
  QTest::addColumn<Write>("write");
  QTest::newRow("read-only file, add") << Failure::ReadOnlyFile << Write::Add;
  QTest::newRow("read-only file, change") << Failure::ReadOnlyFile << Write::Change;
  QTest::newRow("read-only file, delete") << Failure::ReadOnlyFile << Write::Delete;
  QTest::newRow("history refused, add") << Failure::HistoryRefused << Write::Add;
  QTest::newRow("history refused, change") << Failure::HistoryRefused << Write::Change;
  QTest::newRow("history refused, delete") << Failure::HistoryRefused << Write::Delete;
}

void ChangeHistoryTest::FailedStoreLeavesNeitherChangeNorHistory() {
  QFETCH(Failure, failure);
  QFETCH(Write, write);
  StationDir dir;
  WriteStation(dir, {kA, kB});
  std::optional<records_test::WithoutFileAdminRights> rights;
  if (failure == Failure::ReadOnlyFile) {
    QFile::setPermissions(dir.Path("Commands.db"), QFile::ReadOwner | QFile::ReadGroup);
    rights.emplace();
    QFile probe(dir.Path("Commands.db"));
    if (!rights->Active() || probe.open(QIODevice::ReadWrite)) {
      QSKIP("this process cannot be kept from writing a read-only file");
    }
  } else {
    RefuseHistoryRows(dir);
  }
  // The view opens the file as it is now, as the station does at its start.
  BoundView bound(dir);
  Must(bound.view.Seek("B"));
  const QByteArray before = dir.Read("Commands.db");
  const QString expected = failure == Failure::ReadOnlyFile
                               ? QStringLiteral("attempt to write a readonly database")
                               : QStringLiteral("history refused");
  const Result<void> stored = [&]() -> Result<void> {
    switch (write) {
      case Write::Add:
        RETURN_IF_FAILED(bound.view.AddNew());
        bound.id.setText("N");
        return bound.view.StorePending();
      case Write::Change:
        bound.command0.setText("FREQ 2k");
        return bound.view.Seek("A");
      case Write::Delete:
        RETURN_IF_FAILED(bound.view.Delete());
        return {};
    }
    return {};
  }();
  QVERIFY2(!stored, "the store did not fail");
  QVERIFY2(stored.Error().contains(dir.Path("Commands.db")), qPrintable(stored.Error()));
  QVERIFY2(stored.Error().contains(expected), qPrintable(stored.Error()));
  rights.reset();
  QCOMPARE(dir.Read("Commands.db"), before);
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kA, kB}));
  QCOMPARE(HistoryRows(dir.Path("Commands.db")), QStringList());
}

void ChangeHistoryTest::HistoryCannotBeChangedOrDeleted() {
  StationDir dir;
  WriteStation(dir, {kA});
  BoundView bound(dir);
  Must(bound.view.Seek("A"));
  QVERIFY(Must(bound.view.Delete()));
  const QStringList recorded = HistoryRows(dir.Path("Commands.db"));
  QCOMPARE(recorded, QStringList{"delete|A|NULL|window"});
  QString message;
  QVERIFY(SqlFails(dir, "UPDATE CommandsHistory SET CmdID = 'X'", message));
  QCOMPARE(message, QString("the change history of the test database cannot be changed"));
  QVERIFY(SqlFails(dir, "DELETE FROM CommandsHistory", message));
  QCOMPARE(message, QString("the change history of the test database cannot be deleted"));
  QCOMPARE(HistoryRows(dir.Path("Commands.db")), recorded);
}

void ChangeHistoryTest::ImportIsRecordedWithEachTest() {
  StationDir dir;
  WriteStation(dir, {kA, kB, {"C", "1", "", ""}});
  dir.Write("in.csv", QByteArray(kHeaderLine) + "B,FREQ 2k,,\r\nC,1,,\r\nD,*RST,,\r\n");
  const ToolRun run = RunTool(dir, {"import", "--replace", "--yes", dir.Path("in.csv")});
  QCOMPARE(run.status, 0);
  const QString via = "import of " + QFileInfo(dir.Path("in.csv")).absoluteFilePath();
  QCOMPARE(HistoryRows(dir.Path("Commands.db")),
           (QStringList{"change|B|CommandDetail0|" + via, "add|D|NULL|" + via,
                        "delete|A|NULL|" + via, "import|NULL|NULL|" + via}));
  QCOMPARE(Entries(dir).front().note, QString("1 added, 1 changed, 1 unchanged, 1 deleted"));
  // An import that changes nothing writes nothing, not even to the history.
  const QByteArray before = dir.Read("Commands.db");
  QCOMPARE(RunTool(dir, {"import", dir.Path("in.csv")}).out,
           QByteArray("0 added, 0 changed, 3 unchanged\n"));
  QCOMPARE(dir.Read("Commands.db"), before);
}

void ChangeHistoryTest::HistoryCommandShowsChangesNewestFirst() {
  StationDir dir;
  WriteStation(dir, {kA, kB});
  {
    BoundView bound(dir);
    Must(bound.view.Seek("A"));
    bound.instructions.setPlainText("Say \"ok\"\nthen stop");
    Must(bound.view.Seek("B"));
    QVERIFY(Must(bound.view.Delete()));
  }
  const ToolRun text = RunTool(dir, {"history", "A"});
  QCOMPARE(text.status, 0);
  const QString who =
      QStringLiteral("  %1 (%2)  ").arg(change_history::ThisHost(), change_history::ThisUser());
  const QStringList lines = QString::fromUtf8(text.out).split('\n');
  QCOMPARE(lines.size(), 3);
  QVERIFY2(lines[0].endsWith(who + "change  \"A\"  via window"), qPrintable(lines[0]));
  QVERIFY2(lines[0].contains(
               QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} UTC  ")),
           qPrintable(lines[0]));
  QCOMPARE(lines[1], QString("    Instructions: \"Check the fuse\\r\\nthen the load\" -> \"Say "
                             "\\\"ok\\\"\\r\\nthen stop\""));

  const ToolRun all = RunTool(dir, {"history"});
  const QString shown = QString::fromUtf8(all.out);
  QVERIFY(shown.indexOf("delete  \"B\"") < shown.indexOf("change  \"A\""));
  QVERIFY(shown.contains("    CommandDetail0: \"FREQ 1k\"\n"));

  const ToolRun csv = RunTool(dir, {"history", "--csv", "A"});
  QCOMPARE(csv.status, 0);
  const QList<QByteArray> csv_lines = csv.out.split('\n');
  QCOMPARE(csv_lines[0],
           QByteArray("ChangeID,ChangedAt,Host,UserName,Action,Via,CmdID,ChangedFields,"
                      "OldCmdID,OldCommandDetail0,OldCommandDetail1,OldInstructions,"
                      "NewCmdID,NewCommandDetail0,NewCommandDetail1,NewInstructions,Note\r"));
  QVERIFY2(
      csv.out.endsWith(",change,window,A,Instructions,,,,\"Check the fuse\r\nthen the load\",,,,"
                       "\"Say \"\"ok\"\"\r\nthen stop\",\r\n"),
      csv.out.constData());
}

void ChangeHistoryTest::ImportGivesOldDatabaseItsHistory() {
  StationDir dir;
  WriteStation(dir, {kA}, false);
  QCOMPARE(RunTool(dir, {"history"}).status, 1);
  dir.Write("in.csv", QByteArray(kHeaderLine) + "N,,,\r\n");
  QCOMPARE(RunTool(dir, {"import", dir.Path("in.csv")}).status, 0);
  QCOMPARE(HistoryRows(dir.Path("Commands.db")).size(), 2);
  QString message;
  QVERIFY(SqlFails(dir, "DELETE FROM CommandsHistory", message));
}

void ChangeHistoryTest::OldDatabaseTheStationMayNotWriteTurnsHistoryOff() {
  StationDir dir;
  WriteStation(dir, {kA}, false);
  QFile::setPermissions(dir.Path("Commands.db"), QFile::ReadOwner | QFile::ReadGroup);
  records_test::WithoutFileAdminRights rights;
  QFile probe(dir.Path("Commands.db"));
  if (!rights.Active() || probe.open(QIODevice::ReadWrite)) {
    QSKIP("this process cannot be kept from writing a read-only file");
  }
  const QByteArray before = dir.Read("Commands.db");
  const Result<void> prepared = Must(OpenStoreEngine(dir.Path("Commands.db")))->PrepareHistory();
  QVERIFY(!prepared);
  const QString& notice = prepared.Error();
  QVERIFY2(notice.contains(dir.Path("Commands.db")), qPrintable(notice));
  QVERIFY2(notice.endsWith("The test database has no change history, and the station may not add "
                           "one there: changes made at this station are not recorded."),
           qPrintable(notice));
  QCOMPARE(dir.Read("Commands.db"), before);
  // The tool says the same of the history, and names the database.
  const ToolRun run = RunTool(dir, {"history"});
  QCOMPARE(run.status, 1);
  QVERIFY2(run.err.contains("has no change history"), run.err.constData());
}

void ChangeHistoryTest::StationStartGivesOldDatabaseItsHistoryAndWindowChangesAreRecorded() {
  StationDir dir;
  WriteStation(dir, {kA, kB}, false);
  dir.WriteDefaultSettings(QString::fromLatin1(records_test::kProgrammer));
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QVERIFY(station.dialogs.messages.isEmpty());  // no notice: the history was added
  QuarvilTest& w = station.window();
  records_test::ClickRow(w, records_test::RowOf(w, "B"));
  records_test::TypeAtEnd(Control<TextBox>(w, "txtCommand(1)"), "AMPL 2");
  records_test::ClickRow(w, records_test::RowOf(w, "A"));
  station.dialogs.TypeNext("N");
  ClickAsUser(Control<QPushButton>(w, "cmdAddFind"));
  ClickAsUser(Control<QPushButton>(w, "cmdDelete"));
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kA, {"B", "FREQ 1k", "AMPL 2", ""}}));
  QCOMPARE(
      HistoryRows(dir.Path("Commands.db")),
      (QStringList{"change|B|CommandDetail1|window", "add|N|NULL|window", "delete|N|NULL|window"}));
}

QTEST_MAIN(ChangeHistoryTest)
#include "test_change_history.moc"
