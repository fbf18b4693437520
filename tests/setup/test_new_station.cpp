/*
 * Tests that quarvel-test-setup and the NewStation class make a station directory the station
 * program reads as-is. Some tests run the tool as a child process through RunSetup or
 * RunSetupProgram and check its exit status, stdout and stderr; others call NewStation directly.
 * Snapshot records every entry of a directory with its bytes, so each refusal can be shown to
 * leave the directory exactly as it was. BoardLines strips comments and blank lines from a board
 * table, so tables are compared by their entries only. The final tests start a station in a new
 * directory and trace how the slots' board and address texts become the board table.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "core/bus/BoardTable.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/records/RecordView.h"
#include "core/settings/StationSettings.h"
#include "setup/NewStation.h"
#include "setup/SetupCommand.h"
#include "support/RunningStation.h"
#include "support/ScopedHashCosts.h"
#include "support/SetupRun.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/ActionsLogView.h"

namespace {

// A file that cannot be opened, missing or dangling, reads as empty bytes, the same as an empty
// file.
QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// quarvel-test-setup run as the program in the working directory given, where a relative name
// on its command line is made.
CommandRun RunSetupProgram(const QStringList& arguments, const QString& working_dir) {
  QProcess program;
  program.setWorkingDirectory(working_dir);
  // The working directory matters: a relative name such as "a" on the command line would be made
  // inside it. A run that takes over 60 s or crashes aborts the whole test program through qFatal.
  program.start(QStringLiteral(QUARVEL_SETUP_TOOL), arguments);
  if (!program.waitForFinished(60000) || program.exitStatus() != QProcess::NormalExit) {
    qFatal("quarvel-test-setup did not run to its end");
  }
  return {program.exitCode(), QString::fromUtf8(program.readAllStandardOutput()),
          QString::fromUtf8(program.readAllStandardError())};
}

QByteArray Example(const QString& name) {
  // Reads an example file from the source tree. A missing example gives empty bytes.
  return ReadFile(QStringLiteral(QUARVEL_SOURCE_DIR "/examples/station/") + name);
}

// A board table's lines without its comments.
QStringList BoardLines(const QByteArray& table) {
  QStringList lines;
  for (const QByteArray& line : table.split('\n')) {
    // Trimming also removes the "\r" left by a CRLF line end after splitting on "\n".
    const QString text = QString::fromLatin1(line).trimmed();
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('#'))) lines << text;
  }
  return lines;
}

// Every entry of a directory with its bytes, to see that a refused setup changed nothing.
QMap<QString, QByteArray> Snapshot(const QString& dir) {
  // Hidden and system entries are included. Only the top level is read, so files inside
  // subdirectories are not compared.
  QMap<QString, QByteArray> entries;
  for (const QString& name :
       QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
    entries.insert(name, ReadFile(QDir(dir).filePath(name)));
  }
  return entries;
}

}  // namespace

class NewStationTest : public QObject {
  Q_OBJECT
 private slots:
  void MakesEveryFileAsTheStationReadsIt();
  void MakesMissingDirectory();
  void RefusesDirectoryHoldingAStationFile_data();
  void RefusesDirectoryHoldingAStationFile();
  void RefusesAFileInPlaceOfTheDirectory();
  void PasswordThatCannotBeHashedLeavesNothing();
  void CommandLine_data();
  void CommandLine();
  void StationStartsInTheNewDirectory();
  void BoardTableFollowsTheSlots_data();
  void BoardTableFollowsTheSlots();
};

void NewStationTest::MakesEveryFileAsTheStationReadsIt() {
  QTemporaryDir dir;
  const CommandRun run = RunSetup({dir.path()});
  QCOMPARE(run.status, 0);
  QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

  QStringList expected = NewStation::FileNames();
  expected.sort();
  // Only files are listed, and the list must equal NewStation::FileNames exactly: nothing missing
  // and nothing extra.
  QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), expected);

  const auto settings = settings_file::Load(dir.filePath(QStringLiteral("CommandsParams.ini")));
  QVERIFY2(settings.Ok(), qPrintable(settings.Error()));
  // All three slots start at board index "0" and primary address "0", with the card marked as
  // installed.
  for (int i = 0; i < 3; ++i) {
    QCOMPARE(settings->settings.board_index[i], QStringLiteral("0"));
    QCOMPARE(settings->settings.primary_address[i], QStringLiteral("0"));
  }
  QVERIFY(settings->settings.card_installed);
  QVERIFY(settings->settings.password.Matches(QStringLiteral("mandolin")));
  // The password check is case-sensitive: "Mandolin" must not match.
  QVERIFY(!settings->settings.password.Matches(QStringLiteral("Mandolin")));
  // The password is kept hashed, never in the clear.
  QVERIFY(!ReadFile(dir.filePath(QStringLiteral("CommandsParams.ini"))).contains("mandolin"));

  // The positions file holds exactly one CRLF-ended line naming the database file.
  QCOMPARE(ReadFile(dir.filePath(QStringLiteral("CommandsPos.ini"))),
           QByteArray("Commands.db\r\n"));

  RecordView view(QStringLiteral("Tests"));
  view.SetDatabaseName(dir.filePath(QStringLiteral("Commands.db")));
  // Checks table Commands, its four fields and index CmdID; fails otherwise.
  const Result<void> opened = view.Refresh();
  QVERIFY2(opened, qPrintable(opened.Error()));
  // An empty table opens at EOF with no IDs.
  QVERIFY(view.AtEOF());
  const Result<QStringList> ids = view.AllIds();
  QVERIFY(ids && ids->isEmpty());

  // The slots address board 0 at its own address 0: the boards keep an instrument at every
  // address, so the first Load Test reaches one.
  QCOMPARE(BoardLines(ReadFile(dir.filePath(QStringLiteral("GpibBoards.ini")))),
           (QStringList{"0=simulated", "1=simulated", "2=simulated"}));
  // The table must also parse with the standard board kinds the station uses.
  QVERIFY(
      ReadBoardTable(dir.filePath(QStringLiteral("GpibBoards.ini")), StandardBoardKinds()).Ok());
  // The help and project files are byte-for-byte copies of the examples.
  QCOMPARE(ReadFile(dir.filePath(QStringLiteral("QuarvelHelp.txt"))),
           Example(QStringLiteral("QuarvelHelp.txt")));
  QCOMPARE(ReadFile(dir.filePath(QStringLiteral("QuarvelTest.project"))),
           Example(QStringLiteral("QuarvelTest.project")));
}

void NewStationTest::MakesMissingDirectory() {
  QTemporaryDir parent;
  // Both missing levels, including a name with a space, must be created.
  const QString station_dir = parent.filePath(QStringLiteral("lab/station one"));
  NewStation station(station_dir);
  QVERIFY2(station.Make().Ok(), "the station was not made");
  for (const QString& name : NewStation::FileNames()) {
    QVERIFY2(QFile::exists(QDir(station_dir).filePath(name)), qPrintable(name));
  }
}

void NewStationTest::RefusesDirectoryHoldingAStationFile_data() {
  QTest::addColumn<QStringList>("present");
  // Each station file gets a row on its own, then two together, then one as a dangling link.
  QTest::addColumn<bool>("as_dangling_link");  // writing through it would make a file elsewhere
  for (const QString& name : NewStation::FileNames()) {
    QTest::newRow(qPrintable(name)) << QStringList{name} << false;
  }
  QTest::newRow("two of them") << QStringList{"CommandsPos.ini", "QuarvelHelp.txt"} << false;
  QTest::newRow("dangling link") << QStringList{"CommandsParams.ini"} << true;
}

void NewStationTest::RefusesDirectoryHoldingAStationFile() {
  QFETCH(QStringList, present);
  QFETCH(bool, as_dangling_link);
  QTemporaryDir dir;
  for (const QString& name : present) {
    if (as_dangling_link) {
      // The link at the station file's name points into a "gone" directory that does not exist.
      QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone/") + name), dir.filePath(name)));
      continue;
    }
    QFile file(dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept as it is\r\n");
  }
  // notes.txt is an unrelated file. Refusal is triggered only by station files, and notes.txt must
  // survive unchanged as well.
  QFile other(dir.filePath(QStringLiteral("notes.txt")));
  QVERIFY(other.open(QIODevice::WriteOnly));
  other.write("not a station file");
  other.close();
  const auto before = Snapshot(dir.path());

  const CommandRun run = RunSetup({dir.path()});
  // The refusal exits 1 with nothing on stdout. stderr names each present file and the absolute
  // directory, and the snapshot shows no file added or altered.
  QCOMPARE(run.status, 1);
  QVERIFY(run.out.isEmpty());
  for (const QString& name : present) QVERIFY2(run.err.contains(name), qPrintable(run.err));
  QVERIFY2(run.err.contains(QDir(dir.path()).absolutePath()), qPrintable(run.err));
  QCOMPARE(Snapshot(dir.path()), before);
}

void NewStationTest::RefusesAFileInPlaceOfTheDirectory() {
  QTemporaryDir parent;
  const QString path = parent.filePath(QStringLiteral("station"));
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();

  const CommandRun run = RunSetup({path});
  QCOMPARE(run.status, 1);
  QVERIFY2(run.err.contains(QStringLiteral("is not a directory")), qPrintable(run.err));
  // Only the plain file remains in the parent: no directory was made beside it or in its place.
  QCOMPARE(Snapshot(parent.path()).keys(), QStringList{QStringLiteral("station")});
}

void NewStationTest::PasswordThatCannotBeHashedLeavesNothing() {
  QTemporaryDir dir;
  // Password hashing fails while `refused` lives, so the error comes after other files may already
  // have been written.
  const ScopedHashCosts refused(ScopedHashCosts::kRefused);
  const CommandRun run = RunSetup({dir.path()});
  QCOMPARE(run.status, 1);
  QVERIFY(run.out.isEmpty());
  const QString problem =
      QStringLiteral(
          "The station settings file %1 was not written: its initial Programmer "
          "password could not be hashed: libsodium could not make its Argon2id hash")
          .arg(QDir(dir.path()).absoluteFilePath(QStringLiteral("CommandsParams.ini")));
  QVERIFY2(run.err.contains(problem), qPrintable(run.err));
  // The files made before it are gone again.
  QVERIFY(Snapshot(dir.path()).isEmpty());
}

void NewStationTest::CommandLine_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("said");  // a piece of what the command prints

  // --help and -h exit 0 and print on stdout. Wrong calls exit 2 and print on stderr.
  QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: quarvel-test-setup DIR";
  QTest::newRow("-h") << QStringList{"-h"} << 0 << "CommandsParams.ini";
  QTest::newRow("no directory") << QStringList{} << 2 << "no station directory given";
  QTest::newRow("two directories") << QStringList{"a", "b"} << 2 << "give one station directory";
  QTest::newRow("unknown option") << QStringList{"--force", "a"} << 2 << "unknown option --force";
  QTest::newRow("empty name") << QStringList{""} << 2 << "empty name";
}

void NewStationTest::CommandLine() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, said);
  QTemporaryDir dir;
  // A wrong call must make nothing, in its working directory or anywhere.
  const CommandRun run = RunSetupProgram(arguments, dir.path());

  QCOMPARE(run.status, status);
  // The text checked is stdout on success and stderr otherwise. Every failing row must also show
  // the usage line.
  const QString& text = status == 0 ? run.out : run.err;
  QVERIFY2(text.contains(said), qPrintable(text));
  if (status != 0) QVERIFY2(run.err.contains(QStringLiteral("Usage:")), qPrintable(run.err));
  QVERIFY(Snapshot(dir.path()).isEmpty());
}

void NewStationTest::StationStartsInTheNewDirectory() {
  StationDir dir;
  // The station is made directly with NewStation in the folder that RunningStation then starts
  // from.
  QVERIFY(NewStation(dir.Root()).Make().Ok());

  RunningStation station(dir.Folder(), StandardBoardKinds());
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  // A new station starts without any message, with an empty list, in Operator mode, with all six
  // slot boxes at "0".
  QVERIFY2(station.dialogs.messages.isEmpty(), qPrintable(station.dialogs.messages.value(0).text));
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->count(), 0);
  QCOMPARE(Control<TextBox>(w, "txtTestId")->text(), QString());
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Operator"));
  QVERIFY(Control<QCheckBox>(w, "chkCardInstalled")->isChecked());
  for (QLineEdit* box : {Control<TextBox>(w, "txtBI1"), Control<TextBox>(w, "txtBI2"),
                         Control<TextBox>(w, "txtBI3"), Control<TextBox>(w, "txtPA1"),
                         Control<TextBox>(w, "txtPA2"), Control<TextBox>(w, "txtPA3")}) {
    QCOMPARE(box->text(), QStringLiteral("0"));
  }
  QVERIFY(station.station().Session().Access().Effective().Matches(QStringLiteral("mandolin")));
  // The tooltip names the kind of board 0 taken from the board table.
  QCOMPARE(Control<TextBox>(w, "txtBI1")->toolTip(),
           QStringLiteral("Board Index (board 0: simulated)"));

  // A first Load Test goes over the simulated bus, and is traced.
  QVERIFY(station.Load());
  QVERIFY(station.dialogs.messages.isEmpty());
  // The load shows three readings. The trace file gains four CRLF-ended lines.
  QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(), 3);
  QCOMPARE(ReadFile(dir.Path(QStringLiteral("GpibTrace.csv"))).count("\r\n"), 4);
}

void NewStationTest::BoardTableFollowsTheSlots_data() {
  QTest::addColumn<QStringList>("slot_texts");  // board, address of slots 1 to 3
  QTest::addColumn<QStringList>("lines");
  // The new station's own slot values must give three plain simulated boards.
  QTest::newRow("a new station's slots")
      << QStringList{NewStation::kSlotBoards[0], NewStation::kSlotAddresses[0],
                     NewStation::kSlotBoards[1], NewStation::kSlotAddresses[1],
                     NewStation::kSlotBoards[2], NewStation::kSlotAddresses[2]}
      << QStringList{"0=simulated", "1=simulated", "2=simulated"};
  // Slots (0,7), (0,5) and (1,12) list board 0's addresses in ascending order as 5,7 and board 1's
  // as 12. Board 2 has no slot and stays plain.
  QTest::newRow("two boards, one address empty")
      << QStringList{"0", "7", "0", "5", "1", "12"}
      << QStringList{"0=simulated instruments=5,7", "1=simulated instruments=12", "2=simulated"};
  // Board 0 has slots at 5 and 0, and its line lists no instruments. The slot text " 9 " is
  // trimmed to 9 on board 2.
  QTest::newRow("one slot at the board's own address")
      << QStringList{"0", "5", "0", "0", "2", " 9 "}
      << QStringList{"0=simulated", "1=simulated", "2=simulated instruments=9"};
  // Board 1 has slots at "x" and 6, and its line lists no instruments. Board 4 appears nowhere in
  // the table.
  QTest::newRow("an address that is no number, a board beyond 2")
      << QStringList{"1", "x", "4", "5", "1", "6"}
      << QStringList{"0=simulated", "1=simulated", "2=simulated"};
}

void NewStationTest::BoardTableFollowsTheSlots() {
  QFETCH(QStringList, slot_texts);
  QFETCH(QStringList, lines);
  std::array<QString, 3> boards;
  std::array<QString, 3> addresses;
  for (std::size_t slot = 0; slot < 3; ++slot) {
    // slot_texts alternates board and address, so slot s takes entries 2s and 2s+1: slot 1 takes 2
    // and 3.
    boards[slot] = slot_texts[static_cast<qsizetype>(2 * slot)];
    addresses[slot] = slot_texts[static_cast<qsizetype>(2 * slot + 1)];
  }
  // The table is compared through BoardLines, so comment lines in the generated table do not
  // matter.
  QCOMPARE(BoardLines(NewStation::BoardTable(boards, addresses)), lines);
}

QTEST_MAIN(NewStationTest)
#include "test_new_station.moc"
