// quarvel-test-setup on a shared test library of the test run's PostgreSQL server: making the
// library's table, key, index and trigger (again changing nothing), refusing a "Commands" table of
// another shape, and copying a station's tests into the library.

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "core/records/database/PgConnection.h"
#include "support/Backends.h"
#include "support/RunningStation.h"
#include "support/SampleRecords.h"
#include "support/SetupRun.h"
#include "support/StationDir.h"

Q_DECLARE_METATYPE(CommandRecord)

namespace {

// The library's structure as the catalog describes it: columns, indexes and triggers.
QStringList Structure(const ScratchLibrary& library) {
  // The three catalog queries are unioned into lines prefixed "column", "index" or "trigger" and
  // ordered by text, so two snapshots compare equal whatever order the catalog returns.
  // `to_regclass` yields null when "Commands" is missing, so a library without the table gives no
  // column or trigger lines. `attnum > 0` drops system columns, `NOT attisdropped` drops removed
  // ones, and `NOT tgisinternal` drops triggers the server makes for constraints.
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

// Every test runs against a scratch PostgreSQL library made by ScratchLibrary, and most call
// quarvel-test-setup through RunSetup, which returns its exit status, stdout and stderr.
class LibrarySetupTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void MakesLibraryAndStationAndAgainChangesNothing();
  void RenewsTheTriggerOfAnOlderSetup();
  void RefusesCommandsTableOfAnotherShape_data();
  void RefusesCommandsTableOfAnotherShape();
  void RefusesPasswordInTheAddress();
  void StationRoleSetsUpStationOnCompleteLibrary();
  void CopiesStationTestsInOrderAllOrNothing();
  void ReaderRoleReadsAndChangesNothing();
};

// Runs before each test function and skips it with the reason Select returns when the PostgreSQL
// backend cannot be used.
void LibrarySetupTest::init() {
  const QString cannot_run = test_backend::Select(Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

// Setup is run twice with one library and two station folders. The first run must make the key
// column, the trigger and exactly one index whose definition begins `CREATE INDEX "CmdID"`. The
// second run must print nothing on stderr and leave the catalog description exactly as the first
// run made it.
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
  {
    // The inner block destroys the station before the library and folders declared above it are
    // removed at the end of the test.
    RunningStation station(StationFolder(two.absolutePath()));
    QVERIFY(station.Start());
    QVERIFY2(station.dialogs.messages.isEmpty(),
             qPrintable(station.dialogs.messages.value(0).text));
    // The station's record view is opened on the library URI itself, not on a file in its folder.
    QCOMPARE(station.station().Session().datCommands().DatabaseName(), library.Uri());
  }
}

// An older setup's trigger told only that something changed; running the setup again replaces it
// by the one that names each change, keeping the tests.
void LibrarySetupTest::RenewsTheTriggerOfAnOlderSetup() {
  ScratchLibrary library;
  library.Fill({kC, kA, kB});
  // Both current triggers are replaced by a single statement-level trigger that sends only the
  // operation name through pg_notify. This leaves the library as an older setup would have left
  // it, with the tests still in it.
  library.Exec(QStringLiteral(
      R"(DROP TRIGGER "CommandsChanged" ON "Commands"; )"
      R"(DROP TRIGGER "CommandsEmptied" ON "Commands"; )"
      R"(CREATE OR REPLACE FUNCTION "CommandsChanged"() RETURNS trigger LANGUAGE plpgsql AS )"
      R"($$BEGIN PERFORM pg_notify('Commands', TG_OP); RETURN NULL; END$$; )"
      R"(CREATE TRIGGER "CommandsChanged" AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE )"
      R"(ON "Commands" FOR EACH STATEMENT EXECUTE FUNCTION "CommandsChanged"())"));
  QTemporaryDir folders;

  const CommandRun run =
      RunSetup({"--library", library.Uri(), folders.filePath(QStringLiteral("one"))});

  QCOMPARE(run.status, 0);
  // Bit 1 of tgtype is set for a row-level trigger. The expected list shows that setup restores
  // CommandsChanged as a row trigger and recreates CommandsEmptied as a statement trigger.
  QCOMPARE(library.Column(QStringLiteral(
               R"(SELECT tgname || CASE WHEN tgtype & 1 = 1 THEN ' per row' ELSE ' per statement' )"
               R"(END FROM pg_trigger WHERE tgrelid = '"Commands"'::regclass AND NOT tgisinternal )"
               R"(ORDER BY 1)")),
           (QStringList{"CommandsChanged per row", "CommandsEmptied per statement"}));
  QCOMPARE(library.Records(), (QList<CommandRecord>{kC, kA, kB}));
}

// Each row gives SQL that makes a wrongly shaped "Commands" table and the phrase the refusal must
// contain.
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
  // The snapshot is taken after the wrong table exists, so the check after the run proves that
  // setup altered nothing it found.
  const QStringList before = Structure(library);
  QTemporaryDir folders;
  const QString station = folders.filePath(QStringLiteral("station"));

  const CommandRun run = RunSetup({"--library", library.Uri(), station});

  // A refusal exits with status 1, names what is wrong, says that nothing was changed, and does
  // not create the station folder.
  QCOMPARE(run.status, 1);
  QVERIFY2(run.err.contains(said), qPrintable(run.err));
  QVERIFY2(run.err.contains(QStringLiteral("Nothing was changed")), qPrintable(run.err));
  QCOMPARE(Structure(library), before);
  QVERIFY(!QDir(station).exists());
}

void LibrarySetupTest::RefusesPasswordInTheAddress() {
  QTemporaryDir folders;
  QString address = pg_test_server::AdminUri();
  // A password is put into the admin URI. The refusal must point to ~/.pgpass and must not echo
  // the password back on stderr.
  address.replace(QStringLiteral("//postgres@"), QStringLiteral("//postgres:s3cret@"));

  const CommandRun run = RunSetup({"--library", address, folders.filePath(QStringLiteral("s"))});

  QCOMPARE(run.status, 1);
  QVERIFY2(run.err.contains(QStringLiteral("~/.pgpass")), qPrintable(run.err));
  QVERIFY2(!run.err.contains(QStringLiteral("s3cret")), qPrintable(run.err));
  QVERIFY(!QDir(folders.filePath(QStringLiteral("s"))).exists());
}

void LibrarySetupTest::StationRoleSetsUpStationOnCompleteLibrary() {
  ScratchLibrary library;
  QTemporaryDir folders;
  QCOMPARE(RunSetup({"--library", library.Uri(), folders.filePath(QStringLiteral("first"))}).status,
           0);
  const QStringList made = Structure(library);
  // Roles belong to the whole server, so the process ID makes the name unique to this run. The DO
  // block creates the role only when it is missing.
  const QString role = QStringLiteral("setup_station_%1").arg(QCoreApplication::applicationPid());
  library.Exec(
      QStringLiteral(R"(DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN )"
                     R"(CREATE ROLE %1 LOGIN; END IF; END$$;)")
          .arg(role));
  QString as_station = library.Uri();
  // The same library address is used, but connected as the new role instead of postgres.
  as_station.replace(QStringLiteral("//postgres@"), QStringLiteral("//%1@").arg(role));

  // The station's own role may not alter the table: it checks it, and names the grants it lacks.
  const QString second = folders.filePath(QStringLiteral("second"));
  // Without grants, setup still exits 0 with an empty stderr. It prints on stdout the GRANT
  // statements an administrator must run, and the table structure stays as the first run made it.
  const CommandRun ungranted = RunSetup({"--library", as_station, second});
  QCOMPARE(ungranted.status, 0);
  QVERIFY2(ungranted.err.isEmpty(), qPrintable(ungranted.err));
  QVERIFY2(ungranted.out.contains(
               QStringLiteral(R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "Commands" TO "%1";)")
                   .arg(role)),
           qPrintable(ungranted.out));
  QVERIFY2(ungranted.out.contains(
               QStringLiteral(R"(GRANT SELECT, INSERT ON "CommandsHistory" TO "%1";)").arg(role)),
           qPrintable(ungranted.out));
  QCOMPARE(Structure(library), made);

  // The station started there names the grant it lacks.
  {
    RunningStation station(StationFolder(QDir(second).absolutePath()));
    station.Start();
    QVERIFY(!station.dialogs.messages.isEmpty());
    const QString said = station.dialogs.messages.front().text;
    QVERIFY2(said.contains(QStringLiteral(R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "Commands")")),
             qPrintable(said));
    // The message must fit on one line: it may contain no tab and no newline.
    QVERIFY2(!said.contains(u'\t') && !said.contains(u'\n'), qPrintable(said));
  }

  // With the grants given, the station's role sets up the next station without a word more.
  library.Exec(QStringLiteral(R"(GRANT SELECT, INSERT, UPDATE, DELETE ON "Commands" TO %1;)"
                              R"(GRANT SELECT, INSERT ON "CommandsHistory" TO %1;)")
                   .arg(role));
  const CommandRun granted =
      RunSetup({"--library", as_station, folders.filePath(QStringLiteral("third"))});
  QCOMPARE(granted.status, 0);
  // Once the role holds the grants, setup prints no GRANT at all.
  QVERIFY2(!granted.out.contains(QStringLiteral("GRANT")), qPrintable(granted.out));
  // The grants are taken back so the role holds nothing on either table for the part that follows.
  library.Exec(QStringLiteral(R"(REVOKE ALL ON "Commands", "CommandsHistory" FROM %1)").arg(role));

  // On a library still to be made, the station's role is told to run the setup with --as.
  ScratchLibrary empty;
  // With CREATE revoked from PUBLIC on schema public, the role cannot make the table. Setup exits
  // 1 and names the --as option.
  empty.Exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
  QString empty_as_station = empty.Uri();
  empty_as_station.replace(QStringLiteral("//postgres@"), QStringLiteral("//%1@").arg(role));
  const CommandRun refused =
      RunSetup({"--library", empty_as_station, folders.filePath(QStringLiteral("fourth"))});
  QCOMPARE(refused.status, 1);
  QVERIFY2(refused.err.contains(QStringLiteral("--as")), qPrintable(refused.err));
}

void LibrarySetupTest::CopiesStationTestsInOrderAllOrNothing() {
  // The source station uses SQLite. The row with a NULL CmdID added after it makes four tests to
  // copy.
  test_backend::Use(Backend::Sqlite);
  StationDir sqlite_station;
  sqlite_station.WriteStation({kC, kA, kB});
  sqlite_station.ExecuteSql(QStringLiteral("INSERT INTO Commands (CmdID) VALUES (NULL)"));
  ScratchLibrary library;
  QTemporaryDir folders;
  const QString station = folders.filePath(QStringLiteral("station"));
  QCOMPARE(RunSetup({"--library", library.Uri(), station}).status, 0);

  // The source is given as the station's folder. The later copy is given its Commands.db file
  // instead, and both forms are accepted.
  const CommandRun copy = RunSetup({"--copy-tests", sqlite_station.Path("."), station});
  QCOMPARE(copy.status, 0);
  QVERIFY2(copy.out.contains(QStringLiteral("Copied 4 tests")), qPrintable(copy.out));
  // The default-constructed record stands for the copied test without an ID. The count query
  // checks that its CmdID arrived as NULL and not as an empty text.
  QCOMPARE(library.Records(), (QList<CommandRecord>{kC, kA, kB, {}}));
  QCOMPARE(
      library.Column(QStringLiteral(R"(SELECT count(*) FROM "Commands" WHERE "CmdID" IS NULL)")),
      QStringList{"1"});
  // Recorded as an import is: each test added, then the copy itself.
  const QString actions =
      QStringLiteral(R"(SELECT "Action" || ' ' || coalesce("CmdID", '-') FROM "CommandsHistory" )"
                     R"(ORDER BY "ChangeID")");
  // coalesce shows a NULL ID as "-". The history holds the four adds in the source's order, then
  // one import line for the copy itself.
  const QStringList recorded = {"add C", "add A", "add B", "add -", "import -"};
  QCOMPARE(library.Column(actions), recorded);

  // Copying again would add each test a second time: refused, naming the IDs, nothing copied.
  library.Exec(QStringLiteral(R"(DELETE FROM "Commands" WHERE "CmdID" IS DISTINCT FROM 'A')"));
  const CommandRun again = RunSetup({"--copy-tests", sqlite_station.Path("Commands.db"), station});
  QCOMPARE(again.status, 1);
  QVERIFY2(again.err.contains(QStringLiteral("(\"A\")")), qPrintable(again.err));
  QVERIFY2(again.err.contains(QStringLiteral("Nothing was copied")), qPrintable(again.err));
  // A refusal says so once; only a store that failed midway gets the sentence added.
  QCOMPARE(again.err.count(QStringLiteral("Nothing was copied")), 1);
  // After the refusal the library still holds only A, and the history is exactly what the first
  // copy wrote.
  QCOMPARE(library.Records(), QList<CommandRecord>{kA});
  QCOMPARE(library.Column(actions), recorded);
}

void LibrarySetupTest::ReaderRoleReadsAndChangesNothing() {
  ScratchLibrary library;
  library.Fill({kA, kB});
  // Roles belong to the whole server: a name of this run's own.
  const QString reader = QStringLiteral("web reader %1").arg(QDateTime::currentMSecsSinceEpoch());
  // Setting up the reader twice must succeed both times.
  for (int run = 0; run < 2; ++run) {
    const CommandRun made = RunSetup({"--library", library.Uri(), "--reader", reader});
    QVERIFY2(made.status == 0, qPrintable(made.err));
  }
  auto connection = PgConnection::Open(library.Uri(), reader);
  QVERIFY2(connection, qPrintable(connection.Error()));
  // The reader can count the rows of all three tables.
  for (const char* table : {R"("Commands")", R"("CommandsHistory")", R"("LoadRecords")"}) {
    const QByteArray select = QByteArray("SELECT count(*) FROM ") + table;
    QVERIFY2((*connection)->Exec(select.constData()), table);
  }
  // Both the insert into "Commands" and the delete from "LoadRecords" must fail, the insert with
  // "permission denied", and the tests stay as filled.
  const auto inserted =
      (*connection)
          ->Exec(R"(INSERT INTO "Commands" ("CmdID") VALUES ('X'))", {}, "could not be changed");
  QVERIFY(!inserted);
  QVERIFY2(inserted.Error().contains(QStringLiteral("permission denied")),
           qPrintable(inserted.Error()));
  const auto deleted =
      (*connection)->Exec(R"(DELETE FROM "LoadRecords")", {}, "could not be changed");
  QVERIFY(!deleted);
  QCOMPARE(library.Records(), (QList<CommandRecord>{kA, kB}));
  // --reader given without --library ends with status 2.
  QCOMPARE(RunSetup({"--reader", reader}).status, 2);
}

QTEST_MAIN(LibrarySetupTest)
#include "test_library_setup.moc"
