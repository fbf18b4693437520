// quarvel-test-library run as the program it is: arguments, standard input and output, the
// confirmation of --replace and the exit statuses, on a real station directory.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "LibraryTestHelpers.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/loads/LoadRecords.h"
#include "support/Must.h"

using namespace library_test;

namespace {

// Two tests seeded into the station for most rows. The second one's instructions hold a comma and
// a CR LF, so its exported record has to be quoted.
const QList<CommandRecord> kTests = {{"PSU-1", "*RST", "VOLT 5", "Connect the supply."},
                                     {"DMM-2", "CONF:VOLT:DC", "READ?", "Probe TP1,\r\nthen TP2."}};
// The exact bytes that export - writes for kTests: the header, then one CR LF-ended record per
// test in stored order. Only the DMM-2 instructions are wrapped in quotes, and the CR LF inside
// them is written as is, not escaped.
const QByteArray kExported = QByteArray(kHeaderLine) +
                             "PSU-1,*RST,VOLT 5,Connect the "
                             "supply.\r\nDMM-2,CONF:VOLT:DC,READ?,\"Probe TP1,\r\nthen TP2.\"\r\n";

// The outcome of one run of the tool: its exit code and everything it wrote to standard output and
// standard error, read after it ended.
struct ProcessRun {
  int status = -1;
  QByteArray out;
  QByteArray err;
};

// Starts the tool at QUARVEL_LIBRARY_TOOL in working_dir, gives it `in` as standard input and
// waits up to 60 seconds. Not starting, not ending in time, or crashing stops the whole test
// program with qFatal, so a broken tool does not show up as a mismatched status on one row.
ProcessRun RunProgram(const QStringList& arguments, const QByteArray& in,
                      const QString& working_dir) {
  QProcess process;
  process.setWorkingDirectory(working_dir);
  process.start(QStringLiteral(QUARVEL_LIBRARY_TOOL), arguments);
  if (!process.waitForStarted()) qFatal("quarvel-test-library did not start");
  process.write(in);
  // Closing standard input lets a tool that reads it (import -, or the y/N prompt of --replace)
  // see end of input instead of waiting until the timeout.
  process.closeWriteChannel();
  if (!process.waitForFinished(60000)) qFatal("quarvel-test-library did not end");
  // After a crash the exit code means nothing, so it is not returned as a status.
  if (process.exitStatus() != QProcess::NormalExit) qFatal("quarvel-test-library crashed");
  return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The same on the station in dir named by --station, from a working directory that is no station.
ProcessRun RunOnStation(const StationDir& dir, const QStringList& arguments,
                        const QByteArray& in = {}) {
  // A fresh, empty folder, so the station can only come from --station. It is removed on return,
  // after the process has already finished.
  const QTemporaryDir elsewhere;
  return RunProgram(QStringList{"--station", dir.Root()} + arguments, in, elsewhere.path());
}

}  // namespace

// Runs the built tool as a separate process. Every slot builds its own StationDir, so no row sees
// what another wrote.
class LibraryCliTest : public QObject {
  Q_OBJECT
 private slots:
  void ExitStatusAndOutput_data();
  void ExitStatusAndOutput();
  void ImportFromStandardInputThenExportToStandardOutput();
  void StationElsewhereIsNamed();
  void StandardOutputThatCannotBeWrittenIsReported_data();
  void StandardOutputThatCannotBeWrittenIsReported();
  void DatabaseTheStationRefusesIsRefused_data();
  void DatabaseTheStationRefusesIsRefused();
  void LoadsOnRecord_data();
  void LoadsOnRecord();
};

// Each row is one run, with the station folder as working directory and no --station. Going by the
// rows, status 0 is success, 1 is work that failed or was refused, and 2 is a wrong command line.
void LibraryCliTest::ExitStatusAndOutput_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QByteArray>("in");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("out");  // exactly, unless starting with '~': contained
  QTest::addColumn<QString>("err");     // contained
  QTest::addColumn<bool>("unchanged");  // the database file stays byte for byte as it was

  // Only part of the usage text is checked, through the '~' prefix.
  QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0
                        << QByteArray("~Usage: quarvel-test-library [--station DIR] export FILE|-")
                        << QString() << true;
  QTest::newRow("export to standard output")
      << QStringList{"export", "-"} << QByteArray() << 0 << kExported << QString() << true;
  QTest::newRow("no command") << QStringList{} << QByteArray() << 2 << QByteArray()
                              << "quarvel-test-library: no command given." << true;
  QTest::newRow("unknown command") << QStringList{"list"} << QByteArray() << 2 << QByteArray()
                                   << "unknown command list." << true;
  QTest::newRow("unknown option") << QStringList{"export", "--all", "-"} << QByteArray() << 2
                                  << QByteArray() << "unknown option --all." << true;
  QTest::newRow("export without file") << QStringList{"export"} << QByteArray() << 2 << QByteArray()
                                       << "export needs a file, or - for standard output." << true;
  QTest::newRow("two files") << QStringList{"import", "a.csv", "b.csv"} << QByteArray() << 2
                             << QByteArray() << "import takes one file, not 2" << true;
  QTest::newRow("--csv with export")
      << QStringList{"export", "--csv", "-"} << QByteArray() << 2 << QByteArray()
      << "--csv belongs to history and loads." << true;
  // A confirmation cannot be read from standard input when that input is the CSV itself, so this
  // is a usage error before anything is read.
  QTest::newRow("--replace from standard input without --yes")
      << QStringList{"import", "--replace", "-"} << QByteArray() << 2 << QByteArray()
      << "import --replace from standard input needs --yes" << true;
  QTest::newRow("missing file") << QStringList{"import", "none.csv"} << QByteArray() << 1
                                << QByteArray() << "none.csv" << true;
  // Row 1 is the header, so the empty ID is on row 3. Row 2's "A" is not added either: the file is
  // refused whole and the database stays as it was.
  QTest::newRow("refused row") << QStringList{"import", "-"}
                               << QByteArray(kHeaderLine) + "A,,,\r\n,x,,\r\n"
                               << 1 << QByteArray()
                               << "standard input: row 3, field CmdID: the ID is empty" << true;
  // The counts are printed as if the import had been made, but the database is not touched.
  QTest::newRow("dry run") << QStringList{"import", "--dry-run", "-"}
                           << QByteArray(kHeaderLine) + "NEW,,,\r\n"
                           << 0 << QByteArray("1 added, 0 changed, 0 unchanged\n")
                           << "Dry run: nothing was written." << true;
  // one.csv holds only PSU-1, so --replace would delete DMM-2. The prompt goes to standard error,
  // the "y" on standard input confirms it, and the database changes.
  QTest::newRow("replace confirmed")
      << QStringList{"import", "--replace", "one.csv"} << QByteArray("y\n") << 0
      << QByteArray("0 added, 0 changed, 1 unchanged, 1 deleted\n")
      << "will be deleted: \"DMM-2\".\nDelete this test? [y/N] " << false;
  // Any answer but yes leaves the database as it was and ends with status 1.
  QTest::newRow("replace declined")
      << QStringList{"import", "--replace", "one.csv"} << QByteArray("n\n") << 1 << QByteArray()
      << "not confirmed: nothing was imported." << true;
  // --yes skips the prompt, so nothing is read from standard input.
  QTest::newRow("replace, --yes") << QStringList{"import", "--replace", "--yes", "one.csv"}
                                  << QByteArray() << 0
                                  << QByteArray("0 added, 0 changed, 1 unchanged, 1 deleted\n")
                                  << QString() << false;
  QTest::newRow("history of a test without changes")
      << QStringList{"history", "NONE"} << QByteArray() << 0
      << QByteArray("No changes recorded for NONE.\n") << QString() << true;
  // link.csv is a symbolic link to target.csv outside the station. The export must refuse it, and
  // the test body checks that the target keeps its bytes.
  QTest::newRow("export to a link")
      << QStringList{"export", "link.csv"} << QByteArray() << 1 << QByteArray()
      << "link.csv was not written: it is a symbolic link, and the station writes only regular "
         "files in its folder"
      << true;
}

// Builds a new station for every row, with one.csv for the --replace rows and link.csv pointing
// outside. The database bytes are taken before the run so the `unchanged` column can be checked
// exactly.
void LibraryCliTest::ExitStatusAndOutput() {
  QFETCH(QStringList, arguments);
  QFETCH(QByteArray, in);
  QFETCH(int, status);
  QFETCH(QByteArray, out);
  QFETCH(QString, err);
  QFETCH(bool, unchanged);
  StationDir dir;
  WriteStation(dir, kTests);
  dir.Write("one.csv", QByteArray(kHeaderLine) + "PSU-1,*RST,VOLT 5,Connect the supply.\r\n");
  QTemporaryDir outside;
  const QString target = QDir(outside.path()).filePath("target.csv");
  QFile target_file(target);
  // 14 is the length of "not an export\n"; a short write fails the setup here rather than later.
  QVERIFY(target_file.open(QIODevice::WriteOnly) && target_file.write("not an export\n") == 14);
  target_file.close();
  // QFile::link makes a symbolic link on Unix, which the "export to a link" row depends on.
  QVERIFY(QFile::link(target, dir.Path("link.csv")));
  const QByteArray before = dir.Read("Commands.db");

  // Typed in the station folder: the folder is the tool's station, and a file named by a
  // relative name is one in it.
  const ProcessRun run = RunProgram(arguments, in, dir.Root());
  // The link target is checked after every row, not only the link row, so no command may write
  // through it.
  QVERIFY(target_file.open(QIODevice::ReadOnly));
  QCOMPARE(target_file.readAll(), QByteArray("not an export\n"));

  QCOMPARE(run.status, status);
  // A leading '~' turns the exact comparison into a search for the rest of the text.
  if (out.startsWith('~')) {
    QVERIFY2(run.out.contains(out.mid(1)), run.out.constData());
  } else {
    QCOMPARE(run.out, out);
  }
  QVERIFY2(QString::fromUtf8(run.err).contains(err), run.err.constData());
  // Every usage error also points to --help, on top of its own message.
  if (status == 2) QVERIFY(run.err.contains("Run 'quarvel-test-library --help' for more."));
  // The comparison goes both ways: an unchanged row needs identical bytes, and the other rows need
  // the file to differ.
  QCOMPARE(dir.Read("Commands.db") == before, unchanged);
}

// Round trip through the standard streams. kExported is imported into an empty station, the stored
// records must equal kTests, and a fresh export must give back the same bytes.
void LibraryCliTest::ImportFromStandardInputThenExportToStandardOutput() {
  StationDir dir;
  WriteStation(dir, {});
  const ProcessRun imported = RunOnStation(dir, {"import", "-"}, kExported);
  QCOMPARE(imported.status, 0);
  QCOMPARE(imported.out, QByteArray("2 added, 0 changed, 0 unchanged\n"));
  QCOMPARE(dir.Records(), kTests);
  const ProcessRun exported = RunOnStation(dir, {"export", "-"});
  QCOMPARE(exported.status, 0);
  QCOMPARE(exported.out, kExported);
  const ProcessRun history = RunOnStation(dir, {"history", "--csv"});
  QCOMPARE(history.status, 0);
  QCOMPARE(history.out.count("\r\n"),
           1 + 3 + 1);  // header, import, two adds, one line break inside
}

// With --station the working directory does not matter. Without it, the working directory is taken
// as the station and the CommandsPos.ini there is read.
void LibraryCliTest::StationElsewhereIsNamed() {
  StationDir dir;
  WriteStation(dir, kTests);
  QTemporaryDir elsewhere;
  const ProcessRun run = RunProgram({"--station", dir.Root(), "export", "-"}, {}, elsewhere.path());
  QCOMPARE(run.status, 0);
  QCOMPARE(run.out, kExported);
  // A folder that is no station: the message names the location file it looked for.
  const ProcessRun none = RunProgram({"export", "-"}, {}, elsewhere.path());
  QCOMPARE(none.status, 1);
  QVERIFY2(none.err.contains(QDir(elsewhere.path()).filePath("CommandsPos.ini").toUtf8()),
           none.err.constData());
  // A location naming no database: the message names the database.
  dir.Write("CommandsPos.ini", "Missing.db\r\n");
  // The database that CommandsPos.ini names is looked for in the station folder, as the expected
  // full path dir/Missing.db shows.
  const ProcessRun missing = RunProgram({"export", "-"}, {}, dir.Root());
  QCOMPARE(missing.status, 1);
  QVERIFY2(missing.err.contains(dir.Path("Missing.db").toUtf8()) &&
               missing.err.contains("was not found"),
           missing.err.constData());
}

// After "bash" (which becomes $0), the tool path becomes $1 and the station root $2, so the paths
// never have to be quoted into the command text.
void LibraryCliTest::StandardOutputThatCannotBeWrittenIsReported_data() {
  QTest::addColumn<QString>("command");  // run by bash, the tool as $1, the station as $2
  // Every write to /dev/full fails, so the export fails on its first flush.
  QTest::newRow("a full disk") << R"("$1" --station "$2" export - > /dev/full)";
  // More than a pipe holds, so that the export is still writing when its reader has gone.
  QTest::newRow("a reader that went away")
      << R"(set -o pipefail; "$1" --station "$2" export - | head -c 1 >/dev/null)";
}

// About 100 bytes per record, so 3000 records make an export of roughly 300 KB. That keeps the
// tool writing after head has taken its one byte and closed the pipe.
void LibraryCliTest::StandardOutputThatCannotBeWrittenIsReported() {
  QFETCH(QString, command);
  StationDir dir;
  QList<CommandRecord> many;
  for (int i = 0; i < 3000; ++i) {
    many.append({QStringLiteral("T-%1").arg(i), QString(40, QLatin1Char('c')),
                 QString(40, QLatin1Char('d')), QStringLiteral("Check it.")});
  }
  WriteStation(dir, many);
  QProcess shell;
  // bash -c takes the command, then the value for $0, then the positional parameters.
  shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), command, QStringLiteral("bash"),
                                       QStringLiteral(QUARVEL_LIBRARY_TOOL), dir.Root()});
  QVERIFY(shell.waitForFinished(60000));
  const QByteArray err = shell.readAllStandardError();
  QCOMPARE(shell.exitCode(), 1);  // not 141: no SIGPIPE ends the tool
  QVERIFY2(err.contains("quarvel-test-library: standard output could not be written: "),
           err.constData());
}

// Each row damages a valid station database in one way with SQL. `problem` is the part of the
// refusal that names the damage.
void LibraryCliTest::DatabaseTheStationRefusesIsRefused_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("problem");
  QTest::newRow("a field missing") << "ALTER TABLE Commands DROP COLUMN Instructions;"
                                   << "has no field Instructions";
  QTest::newRow("no index CmdID") << "DROP INDEX CmdID;"
                                  << "has no index CmdID";
  QTest::newRow("history of another shape")
      << "DROP TABLE CommandsHistory; CREATE TABLE CommandsHistory (ChangeID INTEGER PRIMARY KEY, "
         "Note TEXT);"
      << "has a change history table CommandsHistory of another shape";
}

// The same damaged database must be refused by export, import and history alike: status 1, nothing
// on standard output, and a message with the database path and the problem. The final byte
// comparison shows the import did not write anything before refusing.
void LibraryCliTest::DatabaseTheStationRefusesIsRefused() {
  QFETCH(QString, sql);
  QFETCH(QString, problem);
  StationDir dir;
  WriteStation(dir, kTests);
  dir.ExecuteSql(sql);
  const QByteArray before = dir.Read("Commands.db");
  for (const QStringList& arguments :
       {QStringList{"export", "-"}, QStringList{"import", dir.Path("one.csv")},
        QStringList{"history"}}) {
    // one.csv is written anew each pass and holds one new test, so an import that got past the
    // check would change the database.
    dir.Write("one.csv", QByteArray(kHeaderLine) + "NEW,,,\r\n");
    const ProcessRun run = RunOnStation(dir, arguments);
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(dir.Path("Commands.db").toUtf8()), run.err.constData());
    QVERIFY2(QString::fromUtf8(run.err).contains(problem), run.err.constData());
  }
  QCOMPARE(dir.Read("Commands.db"), before);
}

// The three loads that the body adds in this order. LoadID 1 to 3 in the expected CSV are numbers
// the store gives in the order of adding, since every record is added with LoadID 0.
void LibraryCliTest::LoadsOnRecord_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("out");  // exactly

  const QByteArray header =
      "LoadID,LoadedAt,Host,StationFolder,UserName,AccessMode,CmdID,Slot,Board,Address,"
      "CardInstalled,Outcome,Reports,Micros\r\n";
  const QByteArray first =
      "1,2026-03-01T08:00:00.000Z,bench-1,/srv/a,ann,Operator,PSU-1,1,0,5,1,sent,,1500\r\n";
  // The folder holds a comma and the reports hold a CR LF and quotes, so both fields are quoted,
  // with each inner quote doubled.
  const QByteArray second =
      "2,2026-03-02T09:30:00.250Z,bench-2,\"/srv/b,c\",bob,Programmer,DMM-2,3,2,7,1,failed,"
      "\"Error SendIFC.\r\nError \"\"x\"\"\",2500\r\n";
  // Slot 0 and an empty board and address come out as empty fields, and a card that is not
  // installed as 0.
  const QByteArray third =
      "3,2026-03-02T10:00:00.000Z,bench-1,/srv/a,ann,Operator,PSU-1,,,,0,not sent,,80\r\n";
  QTest::newRow("every load, oldest first")
      << QStringList{"loads", "--csv"} << 0 << header + first + second + third;
  // A bare date keeps the loads from that day on, so only the 2026-03-01 load is dropped.
  QTest::newRow("since a date") << QStringList{"loads", "--csv", "--since", "2026-03-02"} << 0
                                << header + second + third;
  // 11:00 at +01:00 is 10:00Z. The third load, at exactly 10:00:00.000Z, is kept, so the bound is
  // inclusive, and the 09:30Z load is dropped.
  QTest::newRow("since a time with an offset")
      << QStringList{"loads", "--since", "2026-03-02T11:00:00+01:00", "--csv"} << 0
      << header + third;
  // This --station comes after the command and selects loads, unlike the one RunOnStation puts
  // before the command, which names the station folder.
  QTest::newRow("one station") << QStringList{"loads", "--station", "bench-1", "--csv"} << 0
                               << header + first + third;
  // The value /srv/b selects the load whose StationFolder is "/srv/b,c" and neither load at
  // /srv/a.
  QTest::newRow("by its folder") << QStringList{"loads", "--station", "/srv/b", "--csv"} << 0
                                 << header + second;
  // The text form prints the time with milliseconds in UTC, host:folder, the user and mode, the
  // quoted ID, and the slot, board and address. It then gives 2500 micros as 2.5 ms and puts each
  // report line on its own indented line, quoted, with inner quotes escaped by backslashes.
  QTest::newRow("as text")
      << QStringList{"loads", "--station", "bench-2"} << 0
      << QByteArray(
             "2026-03-02 09:30:00.250 UTC  bench-2:/srv/b,c  bob (Programmer)  \"DMM-2\"  "
             "slot 3 board \"2\" address \"7\"  card installed  failed  2.5 ms\n"
             "    \"Error SendIFC.\"\n    \"Error \\\"x\\\"\"\n");
  // A --since that cannot be read as a date or time is a usage error, and nothing is printed.
  QTest::newRow("a wrong date") << QStringList{"loads", "--since", "March"} << 2 << QByteArray();
}

// Records three loads in the station database through the store itself, opening a new engine for
// each call, then runs the loads command with the row's arguments.
void LibraryCliTest::LoadsOnRecord() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QByteArray, out);
  StationDir dir;
  WriteStation(dir, kTests);
  const QString database = dir.Path("Commands.db");
  Must(Must(OpenStoreEngine(database))->PrepareLoadRecords());
  load_records::LoadRecord load{0,         "2026-03-01T08:00:00.000Z",
                                "bench-1", "/srv/a",
                                "ann",     "Operator",
                                "PSU-1",   1,
                                "0",       "5",
                                true,      "sent",
                                "",        1500};
  Must(Must(OpenStoreEngine(database))->AddLoad(load));
  load = {0,
          "2026-03-02T09:30:00.250Z",
          "bench-2",
          "/srv/b,c",
          "bob",
          "Programmer",
          "DMM-2",
          3,
          "2",
          "7",
          true,
          "failed",
          "Error SendIFC.\r\nError \"x\"",
          2500};
  Must(Must(OpenStoreEngine(database))->AddLoad(load));
  load = {0,         "2026-03-02T10:00:00.000Z",
          "bench-1", "/srv/a",
          "ann",     "Operator",
          "PSU-1",   0,
          "",        "",
          false,     "not sent",
          "",        80};
  Must(Must(OpenStoreEngine(database))->AddLoad(load));

  const ProcessRun run = RunOnStation(dir, arguments);
  QCOMPARE(run.status, status);
  QCOMPARE(run.out, out);
}

QTEST_GUILESS_MAIN(LibraryCliTest)
#include "test_library_cli.moc"
