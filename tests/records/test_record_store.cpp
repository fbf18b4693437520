// The record store under the running station: the start-up over the location file and the test
// database. The two record views over one table are tested on the core, in test_record_views.

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include "RecordTestHelpers.h"
#include "core/text/TextFile.h"
#include "support/Backends.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/WindowControl.h"

using namespace records_test;

// Each case starts a full RunningStation over a prepared folder. The settings file must be written
// before Start.
class RecordStoreTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase_data();
  void init();
  void StartupListsEveryRecordAndShowsFirstInNaturalOrder_data();
  void StartupListsEveryRecordAndShowsFirstInNaturalOrder();
  void StartupReadsOnlyTheFirstLineOfTheLocationFile_data();
  void StartupReadsOnlyTheFirstLineOfTheLocationFile();
  void StartupRefusesBadStoreWithOneMessage_data();
  void StartupRefusesBadStoreWithOneMessage();
};

// Each test function runs once per backend row, and init selects that row's backend before every
// function.
void RecordStoreTest::initTestCase_data() { test_backend::AddRows(); }

void RecordStoreTest::init() { SELECT_ROW_BACKEND(); }

// "shown" is the first row in table order, which need not be the first list item. The expected
// lists put dmm-01 ahead of PSU-02, so letter case does not decide the order.
void RecordStoreTest::StartupListsEveryRecordAndShowsFirstInNaturalOrder_data() {
  QTest::addColumn<QList<CommandRecord>>("records");
  QTest::addColumn<QStringList>("null_id_rows");  // extra rows inserted with CmdID NULL
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<CommandRecord>("shown");

  // The CR LF inside the instructions must reach the shown record unchanged.
  const CommandRecord psu{"PSU-02", "VOLT 5", "OUTP ON", "Check the load\r\nthen the fuse"};
  const CommandRecord dmm{"dmm-01", "*RST", "CONF:VOLT", ""};
  const CommandRecord scope{"Scope", "RUN", "", "Probe x10"};
  // An empty table lists nothing and shows an empty record.
  QTest::newRow("empty table") << QList<CommandRecord>{} << QStringList{} << QStringList{}
                               << CommandRecord{};
  // psu is written first, so it is shown even though dmm-01 heads the list.
  QTest::newRow("first record is not first in the list")
      << QList<CommandRecord>{psu, dmm, scope} << QStringList{}
      << QStringList{"dmm-01", "PSU-02", "Scope"} << psu;
  // Both Scope records are listed. The first one written (RUN) is shown, not the one with STOP.
  QTest::newRow("duplicate IDs give equal items")
      << QList<CommandRecord>{scope, dmm, CommandRecord{"Scope", "STOP", "", ""}} << QStringList{}
      << QStringList{"dmm-01", "Scope", "Scope"} << scope;
  // A row whose CmdID is NULL is listed as an empty item and shown with an empty ID.
  QTest::newRow("record without an ID gives an empty item")
      << QList<CommandRecord>{} << QStringList{"*IDN?"} << QStringList{""}
      << CommandRecord{"", "*IDN?", "", ""};
  // A library hands the IDs over in COPY's text format, which writes these characters as
  // backslash sequences and no value as \N.
  const CommandRecord tab{"Tab\there", "*RST", "", ""};
  // The NULL-ID row must list as "" while the literal ID "\N" lists as itself. The NULL-ID row is
  // inserted after the written records, so tab stays first in table order.
  QTest::newRow("IDs with backslashes, line breaks, tabs and letters beyond ASCII")
      << QList<CommandRecord>{tab, OnlyId("A\\B"), OnlyId("Line\nbreak\r"), OnlyId("\\N"),
                              OnlyId(QStringLiteral("\u00dcbung"))}
      << QStringList{"*CLS"}
      << QStringList{"", "\\N", "A\\B", "Line\nbreak\r", "Tab\there", QStringLiteral("\u00dcbung")}
      << tab;
  // The first record has an empty ID, so an empty record is expected as shown even though the
  // table holds rows.
  QTest::newRow("empty ID and no ID")
      << QList<CommandRecord>{OnlyId(""), dmm} << QStringList{"*CLS"}
      << QStringList{"", "", "dmm-01"} << CommandRecord{};
}

void RecordStoreTest::StartupListsEveryRecordAndShowsFirstInNaturalOrder() {
  QFETCH(QList<CommandRecord>, records);
  QFETCH(QStringList, null_id_rows);
  QFETCH(QStringList, listed);
  QFETCH(CommandRecord, shown);

  StationDir dir;
  dir.WriteDatabase(records);
  for (const QString& command : null_id_rows) {
    dir.ExecuteSql(
        QStringLiteral("INSERT INTO Commands (CmdID, CommandDetail0) VALUES (NULL, '%1')")
            .arg(command));
  }
  dir.WriteDefaultSettings(QString::fromLatin1(kProgrammer));
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();

  QCOMPARE(ListTexts(w), listed);
  // At start-up a record is shown, but no list item is selected.
  QVERIFY(SelectedTexts(w).isEmpty());
  QCOMPARE(Shown(w), shown);
  // A record is current exactly when the table holds any row, counting NULL-ID rows.
  QCOMPARE(station.station().Session().datCommands().Current().has_value(),
           !records.isEmpty() || !null_id_rows.isEmpty());
  QVERIFY(station.dialogs.messages.isEmpty());
}

// Only the first line counts, ended by CR, LF or the end of the file, and it is taken verbatim.
void RecordStoreTest::StartupReadsOnlyTheFirstLineOfTheLocationFile_data() {
  QTest::addColumn<QString>("database");
  QTest::addColumn<QByteArray>("location_file");

  QTest::newRow("several lines") << "Commands.db" << QByteArray("Commands.db\r\nOther.db\r\n\r\n");
  QTest::newRow("line ended by CR alone") << "Commands.db" << QByteArray("Commands.db\rOther.db");
  QTest::newRow("no line end") << "Commands.db" << QByteArray("Commands.db");
  // The database file's name itself begins and ends with a blank.
  QTest::newRow("blanks belong to the location")
      << " Tests 2.db " << QByteArray(" Tests 2.db \r\n");
  QTest::newRow("relative path") << "data/Tests.db" << QByteArray("data/Tests.db\r\n");
  // SQLite would take this name for a URI and look for a file "Tests.db" instead.
  QTest::newRow("name that starts like a URI")
      << "file:Tests.db" << QByteArray("file:Tests.db\r\n");
}

void RecordStoreTest::StartupReadsOnlyTheFirstLineOfTheLocationFile() {
  if (test_backend::Current() == Backend::Postgres) {
    QSKIP("a case of SQLite files and file locations; the library's own are in test_library");
  }
  QFETCH(QString, database);
  QFETCH(QByteArray, location_file);

  StationDir dir;
  // The data folder is created for the relative-path row; other rows leave it empty.
  QVERIFY(QDir(dir.Path(".")).mkpath(QStringLiteral("data")));
  // Each database's single record carries its own name, proving which file was opened.
  dir.WriteDatabase({{"From-" + database, "", "", ""}}, database);
  dir.Write(QStringLiteral("CommandsPos.ini"), location_file);
  dir.WriteDefaultSettings(QString::fromLatin1(kProgrammer));
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());

  QVERIFY(station.dialogs.messages.isEmpty());
  QCOMPARE(ListTexts(station.window()), QStringList{"From-" + database});
  // The location is held as a full path in the station folder.
  QCOMPARE(station.station().Session().datCommands().DatabaseName(), dir.Path(database));
}

// Every bad store must stop start-up with one message that names the faulty file and says what is
// wrong.
void RecordStoreTest::StartupRefusesBadStoreWithOneMessage_data() {
  QTest::addColumn<QByteArray>("location_file");   // null: no location file
  QTest::addColumn<QString>("database_sql");       // builds Commands.db; empty: no such database
  QTest::addColumn<QByteArray>("database_bytes");  // Commands.db written as plain bytes
  QTest::addColumn<QString>("named_file");
  QTest::addColumn<QString>("what");

  const QByteArray location("Commands.db\r\n");
  const QString good_table = QStringLiteral(
      "CREATE TABLE Commands (CmdID TEXT, CommandDetail0 TEXT, CommandDetail1 TEXT, "
      "Instructions TEXT);");
  QTest::newRow("no location file")
      << QByteArray() << QString() << QByteArray() << "CommandsPos.ini"
      << "was not found";
  QTest::newRow("empty location file")
      << QByteArray("") << QString() << QByteArray() << "CommandsPos.ini"
      << "is empty";
  // A later line naming a database does not help: only the first line is read, and it is empty.
  QTest::newRow("empty first line")
      << QByteArray("\r\nCommands.db\r\n") << QString() << QByteArray() << "CommandsPos.ini"
      << "is empty";
  QTest::newRow("no database") << location << QString() << QByteArray() << "Commands.db"
                               << "was not found";
  // The good database exists, but the location keeps its trailing blank, so a file "Commands.db "
  // is sought.
  QTest::newRow("blank after the name")
      << QByteArray("Commands.db \r\n") << good_table << QByteArray() << "Commands.db "
      << "was not found";
  // The explicit length of 34 keeps the embedded zero bytes that the literal contains.
  QTest::newRow("not a SQLite file")
      << location << QString() << QByteArray("Standard Jet DB\0\0\0 an Access file", 34)
      << "Commands.db"
      << "file is not a database";
  // QByteArray(" ", 0) is empty but not null, so an empty Commands.db is written.
  QTest::newRow("empty file") << location << QString() << QByteArray(" ", 0) << "Commands.db"
                              << "has no table Commands";
  QTest::newRow("no table Commands")
      << location << "CREATE TABLE Tests (CmdID TEXT);" << QByteArray() << "Commands.db"
      << "has no table Commands";
  // The index exists here, so the missing field is the only fault reported.
  QTest::newRow("missing field")
      << location
      << "CREATE TABLE Commands (CmdID TEXT, CommandDetail0 TEXT, CommandDetail1 TEXT);"
         "CREATE INDEX CmdID ON Commands (CmdID);"
      << QByteArray() << "Commands.db"
      << "has no field Instructions";
  QTest::newRow("no index") << location << good_table << QByteArray() << "Commands.db"
                            << "has no index CmdID";
  // The table and index are good, and only the history table has the wrong columns. The message
  // names the columns it lacks.
  QTest::newRow("history of another shape")
      << location
      << good_table +
             "CREATE INDEX CmdID ON Commands (CmdID);"
             "CREATE TABLE CommandsHistory (ChangeID INTEGER PRIMARY KEY, Note TEXT);"
      << QByteArray() << "Commands.db"
      << "has a change history table CommandsHistory of another shape: it has no field "
         "ChangedAt, Host";
  // The line is refused as a key=value string, and the message must not repeat its password.
  QTest::newRow("key=value connection string with a password")
      << QByteArray("host=localhost dbname=tests password=s3cret\r\n") << QString() << QByteArray()
      << "CommandsPos.ini"
      << "holds on its first line a connection string of key=value pairs";
  // An index named CmdID over another column counts as no index.
  QTest::newRow("index CmdID over another field")
      << location << good_table + "CREATE INDEX CmdID ON Commands (CommandDetail0);" << QByteArray()
      << "Commands.db"
      << "has no index CmdID";
}

void RecordStoreTest::StartupRefusesBadStoreWithOneMessage() {
  if (test_backend::Current() == Backend::Postgres) {
    QSKIP("a case of SQLite files and file locations; the library's own are in test_library");
  }
  QFETCH(QByteArray, location_file);
  QFETCH(QString, database_sql);
  QFETCH(QByteArray, database_bytes);
  QFETCH(QString, named_file);
  QFETCH(QString, what);

  StationDir dir;
  dir.WriteDefaultSettings(QString::fromLatin1(kProgrammer));
  // A null location skips the file, while an empty but not null one writes an empty file. An empty
  // SQL string builds no database.
  if (!location_file.isNull()) dir.Write(QStringLiteral("CommandsPos.ini"), location_file);
  if (!database_sql.isEmpty()) dir.ExecuteSql(database_sql);
  if (!database_bytes.isNull()) dir.Write(QStringLiteral("Commands.db"), database_bytes);
  const QDir station_dir(dir.Path("."));
  // These snapshots prove the refused start-up creates no file and changes neither the settings
  // nor the database.
  const QStringList files_before =
      station_dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  const QByteArray settings_before = dir.Read(QStringLiteral("CommandsParams.ini"));
  const QByteArray database_before = dir.Read(QStringLiteral("Commands.db"));

  RunningStation station(dir.Folder());
  // The spy exists before Start, so it catches the signal emitted during start-up.
  QSignalSpy failed(&station.window(), &QuarvilTest::StartupFailed);
  QVERIFY(!station.Start());

  QCOMPARE(station.dialogs.messages.size(), 1);
  const QString message = station.dialogs.messages.front().text;
  QVERIFY2(message.contains(dir.Path(named_file)), qPrintable(message));
  QVERIFY2(message.contains(what), qPrintable(message));
  QVERIFY2(!message.contains(QStringLiteral("s3cret")), qPrintable(message));  // never repeated
  QCOMPARE(failed.size(), 1);
  // The signal carries the same text the message dialog showed.
  QCOMPARE(failed.front().front().toString(), message);
  QCOMPARE(station_dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), files_before);
  QCOMPARE(dir.Read(QStringLiteral("CommandsParams.ini")), settings_before);
  QCOMPARE(dir.Read(QStringLiteral("Commands.db")), database_before);
}

QTEST_MAIN(RecordStoreTest)
#include "test_record_store.moc"
