// quarvel-test-setup on a shared test library of the test run's PostgreSQL server: making the
// library's table, key, index and trigger (again changing nothing), refusing a "Commands" table of
// another shape, and copying a station's tests into the library.

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "core/records/PgConnection.h"
#include "setup/SetupCommand.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/TestLibrary.h"
#include "support/TestRecords.h"

Q_DECLARE_METATYPE(TestRecord)

namespace {

struct CommandRun {
  int status = -1;
  QString out;
  QString err;
};

CommandRun RunSetup(const QStringList& arguments) {
  CommandRun run;
  QTextStream out(&run.out);
  QTextStream err(&run.err);
  run.status = setup_command::Run(arguments, out, err);
  return run;
}

// The library's structure as the catalog describes it: columns, indexes and triggers.
QStringList Structure(const ScratchLibrary& library) {
  return library.Column(QStringLiteral(
      R"(SELECT 'column ' || attname || ' ' || format_type(atttypid, atttypmod) FROM pg_attribute )"
      R"(WHERE attrelid = to_regclass('"Commands"') AND attnum > 0 AND NOT attisdropped )"
      R"(UNION ALL SELECT 'index ' || indexdef FROM pg_indexes WHERE tablename = 'Commands' )"
      R"(UNION ALL SELECT 'trigger ' || tgname FROM pg_trigger )"
      R"(WHERE tgrelid = to_regclass('"Commands"') AND NOT tgisinternal ORDER BY 1)"));
}

using records_test::kA;
using records_test::kB;
using records_test::kC;

}  // namespace

class LibrarySetupTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void MakesLibraryAndStationAndAgainChangesNothing();
  void RefusesCommandsTableOfAnotherShape_data();
  void RefusesCommandsTableOfAnotherShape();
  void RefusesPasswordInTheAddress();
  void CopiesStationTestsInOrderAllOrNothing();
  void ReaderRoleReadsAndChangesNothing();
};

void LibrarySetupTest::init() {
  const QString cannot_run = test_backend::Select(Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

void LibrarySetupTest::MakesLibraryAndStationAndAgainChangesNothing() {
  ScratchLibrary library;
  QTemporaryDir folders;

  const CommandRun first =
      RunSetup({"--library", library.Uri(), folders.filePath(QStringLiteral("one"))});
  QCOMPARE(first.status, 0);
  const QStringList made = Structure(library);
  QVERIFY2(made.contains(QStringLiteral("column CmdKey bigint")), qPrintable(made.join('\n')));
  QVERIFY2(made.contains(QStringLiteral("trigger CommandsChanged")), qPrintable(made.join('\n')));
  QCOMPARE(made.filter(QStringLiteral("index CREATE INDEX \"CmdID\"")).size(), 1);
  const CommandRun second =
      RunSetup({"--library", library.Uri(), folders.filePath(QStringLiteral("two"))});
  QCOMPARE(second.status, 0);
  QVERIFY2(second.err.isEmpty(), qPrintable(second.err));
  QCOMPARE(Structure(library), made);

  // The second station's folder names the library, holds no database, and starts on it.
  QDir two(folders.filePath(QStringLiteral("two")));
  QVERIFY(!two.exists(QStringLiteral("Commands.db")));
  const QString previous = QDir::currentPath();
  QDir::setCurrent(two.path());
  {
    RunningStation station;
    QVERIFY(station.Start());
    QVERIFY2(station.dialogs.messages.isEmpty(),
             qPrintable(station.dialogs.messages.value(0).text));
    QCOMPARE(station.window().Session().datCommands.DatabaseName(), library.Uri());
  }
  QDir::setCurrent(previous);
}

void LibrarySetupTest::RefusesCommandsTableOfAnotherShape_data() {
  QTest::addColumn<QString>("table_sql");
  QTest::addColumn<QString>("said");

  QTest::newRow("SQLite's shape, no key")
      << R"(CREATE TABLE "Commands" ("CmdID" text, "CommandDetail0" text, "CommandDetail1" text, )"
         R"("Instructions" text))"
      << "it has no key field \"CmdKey\"";
  QTest::newRow("a field of another type")
      << R"(CREATE TABLE "Commands" ("CmdKey" bigint GENERATED ALWAYS AS IDENTITY, "CmdID" text, )"
         R"("CommandDetail0" integer, "CommandDetail1" text, "Instructions" text))"
      << "its field \"CommandDetail0\" is integer, not text";
  QTest::newRow("a field too many")
      << R"(CREATE TABLE "Commands" ("CmdKey" bigint GENERATED ALWAYS AS IDENTITY, "CmdID" text, )"
         R"("CommandDetail0" text, "CommandDetail1" text, "Instructions" text, "Owner" text))"
      << "a field \"Owner\" the station does not know";
  QTest::newRow("index CmdID on another field")
      << R"(CREATE TABLE "Commands" ("CmdKey" bigint GENERATED ALWAYS AS IDENTITY, "CmdID" text, )"
         R"("CommandDetail0" text, "CommandDetail1" text, "Instructions" text);)"
         R"(CREATE INDEX "CmdID" ON "Commands" ("CommandDetail0"))"
      << "index \"CmdID\" that is not on field \"CmdID\"";
}

void LibrarySetupTest::RefusesCommandsTableOfAnotherShape() {
  QFETCH(QString, table_sql);
  QFETCH(QString, said);
  ScratchLibrary library;
  library.Exec(table_sql);
  const QStringList before = Structure(library);
  QTemporaryDir folders;
  const QString station = folders.filePath(QStringLiteral("station"));

  const CommandRun run = RunSetup({"--library", library.Uri(), station});

  QCOMPARE(run.status, 1);
  QVERIFY2(run.err.contains(said), qPrintable(run.err));
  QVERIFY2(run.err.contains(QStringLiteral("Nothing was changed")), qPrintable(run.err));
  QCOMPARE(Structure(library), before);
  QVERIFY(!QDir(station).exists());
}

void LibrarySetupTest::RefusesPasswordInTheAddress() {
  QTemporaryDir folders;
  QString address = pg_test_server::AdminUri();
  address.replace(QStringLiteral("//postgres@"), QStringLiteral("//postgres:s3cret@"));

  const CommandRun run = RunSetup({"--library", address, folders.filePath(QStringLiteral("s"))});

  QCOMPARE(run.status, 1);
  QVERIFY2(run.err.contains(QStringLiteral("~/.pgpass")), qPrintable(run.err));
  QVERIFY2(!run.err.contains(QStringLiteral("s3cret")), qPrintable(run.err));
  QVERIFY(!QDir(folders.filePath(QStringLiteral("s"))).exists());
}

void LibrarySetupTest::CopiesStationTestsInOrderAllOrNothing() {
  test_backend::Use(Backend::Sqlite);
  StationDir sqlite_station;
  sqlite_station.WriteStation({kC, kA, kB});
  sqlite_station.ExecuteSql(QStringLiteral("INSERT INTO Commands (CmdID) VALUES (NULL)"));
  ScratchLibrary library;
  QTemporaryDir folders;
  const QString station = folders.filePath(QStringLiteral("station"));
  QCOMPARE(RunSetup({"--library", library.Uri(), station}).status, 0);

  const CommandRun copy = RunSetup({"--copy-tests", sqlite_station.Path("."), station});
  QCOMPARE(copy.status, 0);
  QVERIFY2(copy.out.contains(QStringLiteral("Copied 4 tests")), qPrintable(copy.out));
  QCOMPARE(library.Records(), (QList<TestRecord>{kC, kA, kB, {}}));
  QCOMPARE(
      library.Column(QStringLiteral(R"(SELECT count(*) FROM "Commands" WHERE "CmdID" IS NULL)")),
      QStringList{"1"});

  // Copying again would add each test a second time: refused, naming the IDs, nothing copied.
  library.Exec(QStringLiteral(R"(DELETE FROM "Commands" WHERE "CmdID" IS DISTINCT FROM 'A')"));
  const CommandRun again = RunSetup({"--copy-tests", sqlite_station.Path("Commands.db"), station});
  QCOMPARE(again.status, 1);
  QVERIFY2(again.err.contains(QStringLiteral("(\"A\")")), qPrintable(again.err));
  QVERIFY2(again.err.contains(QStringLiteral("Nothing was copied")), qPrintable(again.err));
  QCOMPARE(library.Records(), QList<TestRecord>{kA});
}

void LibrarySetupTest::ReaderRoleReadsAndChangesNothing() {
  ScratchLibrary library;
  library.Fill({kA, kB});
  // Roles belong to the whole server: a name of this run's own.
  const QString reader = QStringLiteral("web reader %1").arg(QDateTime::currentMSecsSinceEpoch());
  for (int run = 0; run < 2; ++run) {
    const CommandRun made = RunSetup({"--library", library.Uri(), "--reader", reader});
    QVERIFY2(made.status == 0, qPrintable(made.err));
  }
  auto connection = PgConnection::Open(library.Uri(), reader);
  QVERIFY2(connection, qPrintable(connection.Error()));
  for (const char* table : {R"("Commands")", R"("CommandsHistory")", R"("LoadRecords")"}) {
    const QByteArray select = QByteArray("SELECT count(*) FROM ") + table;
    QVERIFY2((*connection)->Exec(select.constData()), table);
  }
  const auto inserted =
      (*connection)
          ->Exec(R"(INSERT INTO "Commands" ("CmdID") VALUES ('X'))", {}, "could not be changed");
  QVERIFY(!inserted);
  QVERIFY2(inserted.Error().contains(QStringLiteral("permission denied")),
           qPrintable(inserted.Error()));
  const auto deleted =
      (*connection)->Exec(R"(DELETE FROM "LoadRecords")", {}, "could not be changed");
  QVERIFY(!deleted);
  QCOMPARE(library.Records(), (QList<TestRecord>{kA, kB}));
  QCOMPARE(RunSetup({"--reader", reader}).status, 2);
}

QTEST_MAIN(LibrarySetupTest)
#include "test_library_setup.moc"
