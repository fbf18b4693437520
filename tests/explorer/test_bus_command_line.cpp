// quarvel-test-bus's commands on a station folder whose boards are simulated: what each prints,
// its exit status and its report, the trace rows of the read-side calls, and the board lock that
// keeps a command's calls and a Load Test's apart.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "core/bus/BoardLocks.h"
#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/loading/LoadSequence.h"
#include "explorer/BusCommandLine.h"
#include "support/Must.h"

namespace {

// Two simulated boards, written with CRLF line endings and a leading comment line. Board 0 answers
// at addresses 5 and 7. Board 1 lists 3 as absent, so a poll of 1/3 fails while a clear of 1/4
// succeeds. The "boards" row shows that boards 2 to 9, which the table leaves out, come out as
// linux-gpib with empty settings.
const QByteArray kTable =
    "# two simulated boards\r\n0=simulated instruments=5,7\r\n1=simulated absent=3\r\n";

// A temporary station folder holding GpibBoards.ini, which each command is pointed at with -C.
// QTemporaryDir removes the folder, with any trace written into it, when the Station goes.
class Station {
 public:
  explicit Station(const QByteArray& table = kTable) {
    QFile file(dir_.filePath(QStringLiteral("GpibBoards.ini")));
    // Comparing the bytes written with the table's size catches a short write as well as a failed
    // open. Every test depends on this file, so qFatal ends the run instead of letting a test fail
    // later for an unclear reason.
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
      qFatal("cannot write the board table");
  }
  QString path() const { return dir_.path(); }
  // A missing trace file and an empty one both give an empty string, so comparing with QString()
  // means no call reached the bus either way.
  QString Trace() const {
    QFile file(dir_.filePath(QStringLiteral("GpibTrace.csv")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  QTemporaryDir dir_;
};

struct Ran {
  // -1 is none of the statuses the tests expect (0, 1, 2), so a status that was never set cannot
  // pass.
  int status = -1;
  QString out;
  QString err;
};

// Runs the command in this process, prepending "-C <folder>" so it always works on the test's own
// station. What it prints goes into out and err, and its return value is the exit status.
Ran Run(const Station& station, const QStringList& arguments) {
  Ran ran;
  ran.status =
      bus_command_line::Run(QStringList{"-C", station.path()} + arguments, &ran.out, &ran.err);
  return ran;
}

// The Load Test's sink, kept quiet: log lines and busy changes are dropped, the clock always reads
// 8:00, and each error text is kept in boxes so a test can check that none appeared.
class QuietSink : public LoadSink {
 public:
  void InsertLogLine(const QString&) override {}
  QTime CurrentTime() override { return QTime(8, 0); }
  void ShowError(const QString& text) override { boxes << text; }
  void BusBusy(bool) override {}
  QStringList boxes;
};

}  // namespace

class BusCommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void CommandsPrintTheirRecords_data();
  void CommandsPrintTheirRecords();
  void FailedCallIsReportedWithExitOne_data();
  void FailedCallIsReportedWithExitOne();
  void UsageAndStationFileErrorsExitTwo_data();
  void UsageAndStationFileErrorsExitTwo();
  void ReadSideCallsAreTraced();
  void CommandWaitsForABoardAnotherProgramHolds();
  void LoadHoldsItsBoardFromFirstCallToLast();
  void ExampleStationScanListsItsSlotsInstruments();
  void NoCommandOpensTheWindowOnlyOnADisplay_data();
  void NoCommandOpensTheWindowOnlyOnADisplay();
};

void BusCommandLineTest::CommandsPrintTheirRecords_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("out");
  // A board's line is number, kind and settings, separated by tabs, and every board from 0 to 9
  // gets one.
  QTest::newRow("boards") << QStringList{"boards"}
                          << QStringLiteral(
                                 "0\tsimulated\tinstruments=5,7\n1\tsimulated\tabsent=3\n"
                                 "2\tlinux-gpib\t\n3\tlinux-gpib\t\n4\tlinux-gpib\t\n"
                                 "5\tlinux-gpib\t\n6\tlinux-gpib\t\n7\tlinux-gpib\t\n"
                                 "8\tlinux-gpib\t\n9\tlinux-gpib\t\n");
  // With no board named, scan uses board 0 and prints one "board<TAB>address" line per listener
  // found.
  QTest::newRow("scan, board 0 by default")
      << QStringList{"scan"} << QStringLiteral("0\t5\n0\t7\n");
  // Answers come in the order the addresses were given, 7 before 5, not in address order.
  QTest::newRow("identify two") << QStringList{"identify", "0", "7", "5"}
                                << QStringLiteral(
                                       "0\t7\tQuarvel,Simulated instrument,0-7,1.0\n"
                                       "0\t5\tQuarvel,Simulated instrument,0-5,1.0\n");
  QTest::newRow("write prints nothing")
      << QStringList{"write", "0", "5", "VOLT", "12.0;CURR", "0.5"} << QString();
  QTest::newRow("query") << QStringList{"query", "0", "5", "SYST:ERR?"}
                         << QStringLiteral("+0,\"No error\"\n");
  // The status byte is printed in hex with two digits, 0 as 0x00.
  QTest::newRow("poll") << QStringList{"poll", "0", "7"} << QStringLiteral("0\t0x00\n");
  QTest::newRow("clear") << QStringList{"clear", "1", "4"} << QString();
  QTest::newRow("help") << QStringList{"--help"} << bus_command_line::Help();
}

// Every row must succeed quietly: nothing on stderr and exit status 0.
void BusCommandLineTest::CommandsPrintTheirRecords() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, out);
  const Station station;
  const Ran ran = Run(station, arguments);
  QCOMPARE(ran.err, QString());
  QCOMPARE(ran.out, out);
  QCOMPARE(ran.status, 0);
}

void BusCommandLineTest::FailedCallIsReportedWithExitOne_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("err");
  QTest::addColumn<QString>("out");
  // Each failure is four lines on stderr: the call, ibsta in &H hex with its bits named, iberr
  // with its name and text, and ibcnt. A read with nothing waiting times out (TIMO) and reports
  // EABO.
  QTest::newRow("read with nothing waiting")
      << QStringList{"read", "0", "5"}
      << QStringLiteral(
             "Error Receive.\nibsta = &HC120 < ERR TIMO CMPL CIC>\n"
             "iberr = EABO <Op. aborted>\nibcnt = 0x0\n")
      << QString();
  // Address 6 is not among board 0's instruments, so the send finds no listener (ENOL).
  QTest::newRow("write to an empty address") << QStringList{"write", "0", "6", "*RST"}
                                             << QStringLiteral(
                                                    "Error Send.\nibsta = &H8120 < ERR CMPL CIC>\n"
                                                    "iberr = ENOL <No Listener>\nibcnt = 0x0\n")
                                             << QString();
  // Address 5 answers and is printed. The send to 6 fails and ends the command, so 7 is never
  // asked and stdout holds only 5's line.
  QTest::newRow("identify stops at the first that fails")
      << QStringList{"identify", "0", "5", "6", "7"}
      << QStringLiteral(
             "Error Send.\nibsta = &H8120 < ERR CMPL CIC>\n"
             "iberr = ENOL <No Listener>\nibcnt = 0x0\n")
      << QStringLiteral("0\t5\tQuarvel,Simulated instrument,0-5,1.0\n");
  QTest::newRow("poll of an empty address")
      << QStringList{"poll", "1", "3"}
      << QStringLiteral(
             "Error ReadStatusByte.\nibsta = &HC120 < ERR TIMO CMPL CIC>\n"
             "iberr = EABO <Op. aborted>\nibcnt = 0x0\n")
      << QString();
}

// A failed bus call gives exit status 1, and stdout keeps whatever succeeded before the failure.
void BusCommandLineTest::FailedCallIsReportedWithExitOne() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, err);
  QFETCH(QString, out);
  const Station station;
  const Ran ran = Run(station, arguments);
  QCOMPARE(ran.err, err);
  QCOMPARE(ran.out, out);
  QCOMPARE(ran.status, 1);
}

void BusCommandLineTest::UsageAndStationFileErrorsExitTwo_data() {
  QTest::addColumn<QByteArray>("table");
  QTest::addColumn<QStringList>("arguments");
  // Only a substring is checked, since the rest of each message is free to change.
  QTest::addColumn<QString>("err");  // a part of the message
  QTest::newRow("no such command")
      << kTable << QStringList{"frob"} << QStringLiteral("\"frob\" is not a command");
  // Boards run from 0 to 9 and primary addresses from 0 to 30, so 12 and 31 are each one past a
  // limit.
  QTest::newRow("board beyond 9") << kTable << QStringList{"scan", "12"}
                                  << QStringLiteral("\"12\" is not a board from 0 to 9");
  QTest::newRow("address beyond 30") << kTable << QStringList{"poll", "0", "31"}
                                     << QStringLiteral("\"31\" is not a primary address");
  QTest::newRow("write without text") << kTable << QStringList{"write", "0", "5"}
                                      << QStringLiteral("\"write\" takes other arguments");
  QTest::newRow("text outside the code page")
      << kTable << QStringList{"write", "0", "5", QStringLiteral("VOLT \u4E00")}
      << QStringLiteral("cannot hold, so nothing was sent");
  // A table error is reported with the file's name and line number, and ends the command before
  // any call.
  QTest::newRow("both instrument lists")
      << QByteArray("0=simulated absent=3 instruments=5\n") << QStringList{"scan"}
      << QStringLiteral("GpibBoards.ini, line 1: \"absent=\" and \"instruments=\" cannot both");
}

// Usage and table errors give exit status 2, print nothing on stdout, and leave the trace empty,
// which shows the checks come before any bus call.
void BusCommandLineTest::UsageAndStationFileErrorsExitTwo() {
  QFETCH(QByteArray, table);
  QFETCH(QStringList, arguments);
  QFETCH(QString, err);
  const Station station(table);
  const Ran ran = Run(station, arguments);
  QVERIFY2(ran.err.contains(err), qPrintable(ran.err));
  QCOMPARE(ran.out, QString());
  QCOMPARE(ran.status, 2);
  QCOMPARE(station.Trace(), QString());  // nothing went to the bus
}

void BusCommandLineTest::ReadSideCallsAreTraced() {
  const Station station;
  // Four separate runs on one station all write to the same GpibTrace.csv, so its rows pile up
  // across them.
  QCOMPARE(Run(station, {"scan", "0"}).status, 0);
  QCOMPARE(Run(station, {"query", "0", "7", "*IDN?"}).status, 0);
  QCOMPARE(Run(station, {"clear", "0", "7"}).status, 0);
  QCOMPARE(Run(station, {"poll", "0", "7"}).status, 0);
  QStringList rows = station.Trace().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // Six rows: five calls (FindLstn, Send, Receive, DevClear, ReadStatusByte) plus a first row that
  // is not a call and is left out by mid(1).
  QCOMPARE(rows.size(), 6);
  // Without the time and the duration, which differ from run to run.
  for (QString& row : rows) {
    // section() splits at every comma, including those inside the quoted answer. Because fields 1
    // to -2 are joined again with commas, those inner commas come back unchanged.
    row = row.section(QLatin1Char(','), 1, -2);
  }
  // The Receive row's 37 is the answer's 36 characters plus its newline, which the trace writes as
  // \n inside the quotes.
  QCOMPARE(
      rows.mid(1),
      (QStringList{"0,simulated,FindLstn,,,,0x0120,0,2", "0,simulated,Send,7,5,*IDN?,0x0128,0,6",
                   "0,simulated,Receive,7,37,\"Quarvel,Simulated instrument,0-7,1.0\\n\","
                   "0x2124,0,37",
                   "0,simulated,DevClear,7,,,0x0120,0,0",
                   "0,simulated,ReadStatusByte,7,,,0x0120,0,1"}));
}

void BusCommandLineTest::CommandWaitsForABoardAnotherProgramHolds() {
  const Station station;
  // Holds board 0 the way another program would, through a lock in the same station folder.
  BoardLocks other_program(station.path());
  QVERIFY(other_program.Hold(0));
  QProcess command;
  // Runs the real program as its own process, since its wait for the lock has to be seen from
  // outside.
  command.start(QStringLiteral(QUARVEL_TEST_BUS), {"-C", station.path(), "scan", "0"});
  QVERIFY(command.waitForStarted());
  QByteArray err;
  // readAllStandardError only returns what has arrived since the last read, so err gathers text
  // across QTRY's retries until the waiting message shows.
  QTRY_VERIFY2((err += command.readAllStandardError()).contains("waiting for board 0"),
               err.constData());
  QCOMPARE(command.state(), QProcess::Running);
  // Only once the lock is released may the scan go on and finish normally.
  other_program.Release(0);
  QVERIFY(command.waitForFinished());
  QCOMPARE(command.exitCode(), 0);
  QCOMPARE(command.readAllStandardOutput(), QByteArray("0\t5\n0\t7\n"));
}

void BusCommandLineTest::LoadHoldsItsBoardFromFirstCallToLast() {
  const Station station;
  // Sets up the bus as the program does, with the station's board table and locks in the station
  // folder but no trace (nullptr).
  const BoardKinds kinds = StandardBoardKinds();
  const Result<BoardTable> read =
      ReadBoardTable(station.path() + QStringLiteral("/GpibBoards.ini"), kinds);
  QVERIFY_OK(read);
  BusWorker worker;
  auto bus = std::make_unique<StationBus>(*read, kinds, nullptr);
  bus->SetLocks(std::make_unique<BoardLocks>(station.path()));
  worker.Install(std::move(bus));

  LoadInputs inputs;
  inputs.test_id = QStringLiteral("PSU-01");
  inputs.command_lines = {QStringLiteral("*RST"), QStringLiteral("VOLT 12.0;CURR 0.5")};
  inputs.interface_slots[0] = {true, QStringLiteral("0"), QStringLiteral("5")};
  inputs.card_installed = true;
  QuietSink sink;
  LoadSequence load(inputs, worker, sink);

  // A command of another program holds the board: the load waits on the bus worker for it.
  BoardLocks command(station.path());
  // The command holds board 0 before the load starts, so the load's first call has to wait for it.
  QVERIFY(command.Hold(0));
  bool finished = false;
  load.Start([&finished] { finished = true; });
  // The wait happens on the bus worker, so this thread keeps running events and the load stays
  // unfinished.
  QTRY_VERIFY(worker.CallInProgress().startsWith(QStringLiteral("Waiting for board 0")));
  QVERIFY(!finished);
  command.Release(0);
  QTRY_VERIFY(finished);
  // No error box may appear: waiting for the board is not a failure.
  QCOMPARE(sink.boxes, QStringList());
  worker.Flush();
  // Released after the load's last call: a command takes the board without waiting.
  QVERIFY(command.Hold(0, [] { return true; }));
}

void BusCommandLineTest::ExampleStationScanListsItsSlotsInstruments() {
  // Reads the example station's table from the source tree, so a change to that file that breaks
  // its scan fails here.
  QFile example(QStringLiteral(QUARVEL_SOURCE_DIR "/examples/station/GpibBoards.ini"));
  QVERIFY(example.open(QIODevice::ReadOnly));
  const Station station(example.readAll());
  // Slots 1 and 2 address 1 and 2 on board 0; slot 3's address 3 is empty, for practice.
  const Ran ran = Run(station, {"scan", "0"});
  QCOMPARE(ran.out, QStringLiteral("0\t1\n0\t2\n"));
  QCOMPARE(ran.status, 0);
}

void BusCommandLineTest::NoCommandOpensTheWindowOnlyOnADisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("folder");  // where the window would open; empty for none
  // With no arguments the window opens on ".", and -C alone with its folder opens on that folder.
  // A command, --help, or -C without its folder opens no window, shown as empty through value_or.
  QTest::newRow("nothing") << QStringList{} << QStringLiteral(".");
  QTest::newRow("a folder") << QStringList{"-C", "/srv/station"} << QStringLiteral("/srv/station");
  QTest::newRow("a command") << QStringList{"scan"} << QString();
  QTest::newRow("help") << QStringList{"--help"} << QString();
  QTest::newRow("-C without its folder") << QStringList{"-C"} << QString();
}

void BusCommandLineTest::NoCommandOpensTheWindowOnlyOnADisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, folder);
  QCOMPARE(bus_command_line::WindowFolder(arguments).value_or(QString()), folder);
  // Only rows that would open a window go on to run the program.
  if (folder.isEmpty()) return;
  // Without a display the program says what is missing, as for any usage error.
  const Station station;
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Both display variables are removed, so no display is left for the window.
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  program.setProcessEnvironment(environment);
  // The working directory is the station folder, so the "." row resolves to it.
  program.setWorkingDirectory(station.path());
  program.start(QStringLiteral(QUARVEL_TEST_BUS), arguments);
  QVERIFY(program.waitForFinished());
  // With no display, the missing command is reported like any usage error, with exit status 2 and
  // no bus call.
  QCOMPARE(program.exitCode(), 2);
  QVERIFY(program.readAllStandardError().contains("no command given"));
  QCOMPARE(station.Trace(), QString());
}

QTEST_MAIN(BusCommandLineTest)
#include "test_bus_command_line.moc"
