#include <QSignalBlocker>
#include <QTest>
#include <QTimer>

#include "StandIn.h"
#include "app/Station.h"
#include "core/bus/BusPort.h"
#include "core/bus/LinuxGpibDriver.h"
#include "core/bus/LinuxGpibLibrary.h"
#include "core/explorer/BusExplorer.h"
#include "support/RunningStation.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/ActionsLogView.h"
#include "ui/station/LoadTest.h"
#include "ui/station/QuarvilTest.h"

namespace {

QString SendLine(int board, int address, int end, const QByteArray& bytes) {
  return QStringLiteral("Send board=%1 address=%2 end=%3 count=%4 bytes=%5")
      .arg(board)
      .arg(address)
      .arg(end)
      .arg(bytes.size())
      .arg(QString::fromLatin1(bytes.toHex().toUpper()));
}

// What linux-gpib needs besides its library, as a configured machine has it: the configuration
// file (named in IB_CONFIG while this lives) and the boards' device files.
class Configured {
 public:
  explicit Configured(bool config = true, bool devices = true) {
    if (config) Touch("gpib.conf");
    if (devices) {
      for (int board = 0; board < 16; ++board) Touch(QStringLiteral("dev/gpib%1").arg(board));
    }
    QDir(dir_.path()).mkpath("dev");
    qputenv("IB_CONFIG", QFile::encodeName(dir_.filePath("gpib.conf")));
  }
  ~Configured() { qunsetenv("IB_CONFIG"); }
  QString Devices() const { return dir_.filePath("dev"); }
  QString Config() const { return dir_.filePath("gpib.conf"); }

 private:
  void Touch(const QString& name) {
    QDir(dir_.path()).mkpath(QFileInfo(dir_.filePath(name)).path());
    QFile file(dir_.filePath(name));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot make %s", qPrintable(name));
  }
  QTemporaryDir dir_;
};

// The stand-in's instruments, at these addresses alone while this lives.
struct InstrumentsAt {
  explicit InstrumentsAt(const char* addresses) { qputenv("STAND_IN_GPIB_INSTRUMENTS", addresses); }
  ~InstrumentsAt() { qunsetenv("STAND_IN_GPIB_INSTRUMENTS"); }
};

void WriteStation(const StationDir& dir) {
  dir.WriteDatabase({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
}

// A whole station whose board 0 is the real linux-gpib driver on the stand-in library, with a
// configured system (gpib.conf and /dev/gpib0 present).
struct StationOnStandIn {
  StationOnStandIn() { WriteStation(dir); }
  StationDir dir;
  StandIn stand_in;
  Configured configured;
  LinuxGpibDriver driver{LinuxGpibDriver::kLibraryName, configured.Devices()};
  RunningStation station{dir.Folder(), driver};
};

}  // namespace

// The linux-gpib driver loading the stand-in libgpib.so.0 by its real name, as the station does.
class LinuxGpibDriverTest : public QObject {
  Q_OBJECT
 private slots:
  void SendsExactBytesWithLinuxNlEnd();
  void MapsNiEndModesToLinuxOnes_data();
  void MapsNiEndModesToLinuxOnes();
  void CutsStatusToSixteenBits_data();
  void CutsStatusToSixteenBits();
  void LoadsLibraryOnceAcrossSetupMarks();
  void StandInClosesBoardTakenOfflineForGood();
  void OfflineStepKeepsBoardOpen_data();
  void OfflineStepKeepsBoardOpen();
  void RetriesSetupAtNextCallAfterFailure();
  void RefusesLibraryWithoutTheCalls();
  void NotesWhatLinuxGpibLacks_data();
  void NotesWhatLinuxGpibLacks();
  void ExplorerReachesInstrumentsThroughLibrary();
  void LibraryWithoutReceiveFailsThatCallWithNote();
  void NotesBothPlacesOfTheConfiguration_data();
  void NotesBothPlacesOfTheConfiguration();
  void NoteIsWorkedOutAgainForEachLoad();
  void UnconfiguredBoardIsNoted();
  void ReportResetsTheBoardOfTheFailedCall();
  void LoadTestReachesInstrumentThroughLibrary();
  void FailedSendIsReportedAndNextCallsReachBoard();
  void FailingLoadsKeepWorkingWithLibraryLoadedOnce();
  void MissingSetupIsNotedOncePerLoadBeforeReports();
  void BlockedCallLeavesWindowFreeAndIgnoresSecondClick();
  void ClosingDuringLoadWaitsForCallThenCloses();
};

// The bus tools' actions through the library's own calls, on instruments at 5 and 7.
void LinuxGpibDriverTest::ExplorerReachesInstrumentsThroughLibrary() {
  using Kind = ExplorerAction::Kind;
  StandIn stand_in;
  const Configured configured;
  const InstrumentsAt instruments("5,7");
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  const auto act = [&driver](Kind kind, int address = 0, const QString& text = {}) {
    ExplorerAction action{kind, 1, static_cast<std::int16_t>(address), text};
    const BusCalls calls = ExplorerCalls(action).Value();
    return ReadOutcome(action, calls, DirectBus::MakeCalls(calls, driver));
  };

  const ExplorerOutcome scan = act(Kind::kScan);
  QVERIFY2(scan.ok, qPrintable(scan.report.join(QLatin1Char('\n')) +
                               stand_in.Calls().join(QLatin1Char('\n'))));
  QCOMPARE(scan.records, (QStringList{"1\t5", "1\t7"}));
  QCOMPARE(stand_in.Calls().last(),
           QStringLiteral("FindLstn board=1 asked= 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 "
                          "19 20 21 22 23 24 25 26 27 28 29 30"));
  QCOMPARE(act(Kind::kIdentify, 7).records, QStringList{"1\t7\tStand-in,GPIB instrument,7,1.0"});
  QVERIFY(stand_in.Calls().last().startsWith(
      QStringLiteral("Receive board=1 address=7 count=16384 termination=256")));
  QVERIFY(act(Kind::kWrite, 5, QStringLiteral("*IDN?")).ok);
  QCOMPARE(act(Kind::kPoll, 5).records, QStringList{"16\t0x10"});
  QVERIFY(act(Kind::kClear, 5).ok);
  QCOMPARE(act(Kind::kPoll, 5).records, QStringList{"0\t0x00"});
  const ExplorerOutcome timed_out = act(Kind::kRead, 5);
  QVERIFY(!timed_out.ok);
  QCOMPARE(timed_out.report.mid(0, 3),
           (QStringList{"Error Receive.", "ibsta = &HC100 < ERR TIMO CMPL>",
                        "iberr = EABO <Op. aborted>"}));
  const ExplorerOutcome no_listener = act(Kind::kClear, 6);
  QCOMPARE(no_listener.report.value(2), QStringLiteral("iberr = ENOL <No Listener>"));
}

// A library that lacks one of the bus tools' functions still serves the Load Test; the call that
// needs it fails and names it.
void LinuxGpibDriverTest::LibraryWithoutReceiveFailsThatCallWithNote() {
  StandIn stand_in;
  const Configured configured;
  LinuxGpibDriver driver(STAND_IN_GPIB_WITHOUT_READS_PATH, configured.Devices());
  driver.Send(0, 5, "*IDN?", GpibDriver::kNLend);
  QVERIFY(!driver.Status().Failed());
  QByteArray bytes;
  driver.Receive(0, 5, bytes, 100, GpibDriver::kStopEnd);
  QVERIFY(driver.Status().Failed());
  QCOMPARE(int(driver.Status().iberr), int(GpibDriver::kEcap));
  QVERIFY2(driver.SetupFailure().contains(QStringLiteral("has no function Receive")),
           qPrintable(driver.SetupFailure()));
  std::int16_t status_byte = 0;
  driver.ReadStatusByte(0, 5, status_byte);
  QVERIFY(!driver.Status().Failed());
  QVERIFY(driver.SetupFailure().isEmpty());
}

void LinuxGpibDriverTest::SendsExactBytesWithLinuxNlEnd() {
  StandIn stand_in;
  LinuxGpibDriver driver;
  const QByteArray bytes("MEAS? \x80\xFF\0X", 10);

  driver.SendIFC(1);
  QVERIFY(!driver.Status().Failed());
  driver.Send(1, 12, bytes, GpibDriver::kNLend);

  QCOMPARE(stand_in.Calls(), (QStringList{"SendIFC board=1", SendLine(1, 12, 2, bytes)}));
  const GpibStatus status = driver.Status();
  QVERIFY(!status.Failed());
  QCOMPARE(int(status.ibsta), 0x0128);
  QCOMPARE(int(status.ibcnt), bytes.size() + 1);  // the newline the library added
}

void LinuxGpibDriverTest::MapsNiEndModesToLinuxOnes_data() {
  QTest::addColumn<int>("ni");
  QTest::addColumn<int>("linux_mode");
  QTest::newRow("NULLend") << 0 << 0;
  QTest::newRow("NLend") << 1 << 2;
  QTest::newRow("DABend") << 2 << 1;
}

void LinuxGpibDriverTest::MapsNiEndModesToLinuxOnes() {
  QFETCH(int, ni);
  QFETCH(int, linux_mode);
  StandIn stand_in;
  LinuxGpibDriver driver;
  driver.Send(0, 3, "X", ni);
  QCOMPARE(stand_in.Calls(), QStringList{SendLine(0, 3, linux_mode, "X")});
}

void LinuxGpibDriverTest::CutsStatusToSixteenBits_data() {
  QTest::addColumn<QString>("script");
  QTest::addColumn<int>("ibsta");
  QTest::addColumn<int>("iberr");
  QTest::addColumn<int>("ibcnt");
  QTest::addColumn<bool>("failed");
  QTest::newRow("high bits dropped, ERR negative")
      << "0x18128 2 0x12345" << -32472 << 2 << 0x2345 << true;
  QTest::newRow("count above 16 bits") << "0x4000 6 70000" << 0x4000 << 6 << 4464 << false;
  QTest::newRow("count reads as signed") << "0x8000 0 0xFFFF" << -32768 << 0 << -1 << true;
}

void LinuxGpibDriverTest::CutsStatusToSixteenBits() {
  QFETCH(QString, script);
  QFETCH(int, ibsta);
  QFETCH(int, iberr);
  QFETCH(int, ibcnt);
  QFETCH(bool, failed);
  StandIn stand_in;
  stand_in.Script({script});
  LinuxGpibDriver driver;
  driver.SendIFC(0);
  const GpibStatus status = driver.Status();
  QCOMPARE(int(status.ibsta), ibsta);
  QCOMPARE(int(status.iberr), iberr);
  QCOMPARE(int(status.ibcnt), ibcnt);
  QCOMPARE(status.Failed(), failed);
}

void LinuxGpibDriverTest::LoadsLibraryOnceAcrossSetupMarks() {
  StandIn stand_in;
  {
    LinuxGpibDriver driver;
    driver.MarkSetupNotDone();
    driver.SendIFC(0);
    driver.MarkSetupNotDone();
    driver.SendIFC(0);
  }
  LinuxGpibDriver next_driver;
  next_driver.SendIFC(0);
  // Loaded at most once, by this test's first call when no test before loaded it; never again.
  QStringList record = stand_in.Record();
  if (record.value(0) == "# loaded") record.removeFirst();
  QCOMPARE(record, (QStringList{"SendIFC board=0", "SendIFC board=0", "SendIFC board=0"}));
}

// The stand-in behaves as linux-gpib does: a board taken offline is closed for the rest of the
// library's life, and bringing it online does not open it again.
void LinuxGpibDriverTest::StandInClosesBoardTakenOfflineForGood() {
  StandIn stand_in;
  LinuxGpibLibrary library(LinuxGpibDriver::kLibraryName);
  QString failure;
  QVERIFY2(library.Open(&failure), qPrintable(failure));
  library.ibonl(3, 0);
  library.ibonl(3, 1);
  library.SendIFC(3);
  QVERIFY(library.ThreadIbsta() & GpibStatus::kErr);
  QCOMPARE(library.ThreadIberr(), int(GpibDriver::kEdvr));
  QCOMPARE(library.ThreadCount(), 22L);
  QCOMPARE(stand_in.Calls(),
           (QStringList{"ibonl ud=3 onl=0", "ibonl ud=3 onl=1 closed", "SendIFC board=3 closed"}));
}

void LinuxGpibDriverTest::OfflineStepKeepsBoardOpen_data() {
  QTest::addColumn<int>("unit");
  QTest::addColumn<QString>("sent");
  QTest::newRow("board 0 goes back to its settings") << 0 << "ibonl ud=0 onl=1";
  QTest::newRow("board 5 likewise") << 5 << "ibonl ud=5 onl=1";
  QTest::newRow("a device descriptor is taken offline") << 20 << "ibonl ud=20 onl=0";
}

void LinuxGpibDriverTest::OfflineStepKeepsBoardOpen() {
  QFETCH(int, unit);
  QFETCH(QString, sent);
  StandIn stand_in;
  stand_in.Script({"0x8128 2 0", "ok", "ok"});
  LinuxGpibDriver driver;

  driver.Send(0, 5, "*RST", GpibDriver::kNLend);
  driver.ibonl(unit, 0);
  driver.Send(0, 5, "*CLS", GpibDriver::kNLend);

  QCOMPARE(stand_in.Calls(),
           (QStringList{SendLine(0, 5, 2, "*RST"), sent, SendLine(0, 5, 2, "*CLS")}));
  QVERIFY(!driver.Status().Failed());
}

void LinuxGpibDriverTest::RetriesSetupAtNextCallAfterFailure() {
  StandIn stand_in;
  QTemporaryDir dir;
  const QString path = dir.filePath("libgpib.so.0");
  LinuxGpibDriver driver(QFile::encodeName(path));

  driver.SendIFC(0);
  QCOMPARE(int(driver.Status().ibsta), -32768);
  QCOMPARE(int(driver.Status().iberr), int(GpibDriver::kEdvr));
  QCOMPARE(int(driver.Status().ibcnt), 0);
  QVERIFY2(driver.SetupFailure().contains(path), qPrintable(driver.SetupFailure()));

  QVERIFY(QFile::copy(QStringLiteral(STAND_IN_GPIB_PATH), path));
  driver.SendIFC(0);
  QVERIFY(!driver.Status().Failed());
  QVERIFY(!driver.SetupFailure().contains(path));
  QCOMPARE(stand_in.Calls(), QStringList{"SendIFC board=0"});
}

void LinuxGpibDriverTest::RefusesLibraryWithoutTheCalls() {
  LinuxGpibDriver driver("libm.so.6");
  driver.Send(0, 5, "X", GpibDriver::kNLend);
  QVERIFY(driver.Status().Failed());
  QCOMPARE(int(driver.Status().iberr), int(GpibDriver::kEdvr));
  QVERIFY2(driver.SetupFailure().contains("SendIFC"), qPrintable(driver.SetupFailure()));
}

void LinuxGpibDriverTest::NotesWhatLinuxGpibLacks_data() {
  QTest::addColumn<bool>("config");
  QTest::addColumn<bool>("devices");
  QTest::addColumn<QStringList>("notes");  // %1: the configuration file, %2: the device folder
  const QString no_config =
      "linux-gpib's configuration file %1 does not exist, so linux-gpib cannot open board 2: "
      "write it as linux-gpib's documentation of gpib.conf says (or name another file in "
      "IB_CONFIG) and run gpib_config.";
  const QString no_device =
      "The device file %2/gpib2 does not exist, so linux-gpib cannot reach board 2: load "
      "linux-gpib's kernel driver for the board and run gpib_config, or make board 2 another "
      "kind in GpibBoards.ini (for example 2=simulated).";
  QTest::newRow("all there") << true << true << QStringList();
  QTest::newRow("no configuration file") << false << true << QStringList{no_config};
  QTest::newRow("no device file") << true << false << QStringList{no_device};
  QTest::newRow("neither") << false << false << QStringList{no_config, no_device};
}

void LinuxGpibDriverTest::NotesWhatLinuxGpibLacks() {
  QFETCH(bool, config);
  QFETCH(bool, devices);
  QFETCH(QStringList, notes);
  StandIn stand_in;
  Configured configured(config, devices);
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  driver.SendIFC(2);
  const QString expected =
      notes.join("\r\n").replace("%1", configured.Config()).replace("%2", configured.Devices());
  QCOMPARE(driver.SetupFailure(), expected);
  driver.SendIFC(3);  // checked for its own board
  QCOMPARE(driver.SetupFailure().isEmpty(), config && devices);
}

void LinuxGpibDriverTest::NotesBothPlacesOfTheConfiguration_data() {
  QTest::addColumn<bool>("system_file");        // the first place, /etc/gpib.conf
  QTest::addColumn<bool>("source_build_file");  // the second, /usr/local/etc/gpib.conf
  QTest::addColumn<QString>("status");          // of the call
  QTest::addColumn<QString>("note");            // the start of the note, or empty for none
  const QString ok = QStringLiteral("ok");
  const QString earg = QStringLiteral("0x8000 4 0");
  const QString neither = QStringLiteral("linux-gpib's configuration file does not exist");
  const QString fails = QStringLiteral("The calls on board 2 fail with EARG");
  QTest::newRow("neither place, call fine") << false << false << ok << neither;
  QTest::newRow("neither place, EARG") << false << false << earg << neither;
  QTest::newRow("system file only, call fine") << true << false << ok << QString();
  QTest::newRow("system file only, EARG") << true << false << earg << fails;
  QTest::newRow("source build's file only, EARG") << false << true << earg << fails;
  QTest::newRow("both, EARG") << true << true << earg << QString();
  QTest::newRow("system file only, other error") << true << false << "0x8000 2 0" << QString();
}

// Without IB_CONFIG, linux-gpib reads the configuration file its build names: the note names both
// places, and where one holds a file, it speaks only once the library shows that it read neither.
void LinuxGpibDriverTest::NotesBothPlacesOfTheConfiguration() {
  QFETCH(bool, system_file);
  QFETCH(bool, source_build_file);
  QFETCH(QString, status);
  QFETCH(QString, note);
  StandIn stand_in;
  stand_in.Script({status});
  Configured configured(false, true);
  qunsetenv("IB_CONFIG");
  QTemporaryDir places;
  const QStringList config_places = {places.filePath("etc/gpib.conf"),
                                     places.filePath("usr/local/etc/gpib.conf")};
  for (int i = 0; i < 2; ++i) {
    if (!(i == 0 ? system_file : source_build_file)) continue;
    QDir().mkpath(QFileInfo(config_places[i]).path());
    QFile file(config_places[i]);
    QVERIFY(file.open(QIODevice::WriteOnly));
  }
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices(), config_places);

  driver.SendIFC(2);

  const QString shown = driver.SetupFailure();
  if (note.isEmpty()) {
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    return;
  }
  QVERIFY2(shown.startsWith(note), qPrintable(shown));
  for (const QString& place : config_places) QVERIFY2(shown.contains(place), qPrintable(shown));
  QVERIFY2(shown.contains("--sysconfdir=/etc"), qPrintable(shown));
  QVERIFY2(shown.contains("gpib_config"), qPrintable(shown));
}

// A configuration file written while the station runs counts from the next load on, as the
// library reads it then.
void LinuxGpibDriverTest::NoteIsWorkedOutAgainForEachLoad() {
  StandIn stand_in;
  Configured configured(false, true);
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  driver.MarkSetupNotDone();
  driver.SendIFC(0);
  QVERIFY(driver.SetupFailure().contains("does not exist"));

  QFile file(configured.Config());
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.close();
  driver.SendIFC(0);  // the same load: as worked out at its start
  QVERIFY(!driver.SetupFailure().isEmpty());
  driver.MarkSetupNotDone();  // the next load
  driver.SendIFC(0);
  QCOMPARE(driver.SetupFailure(), QString());
}

// A device file with no board set up behind it: the kernel answers ENODEV, which linux-gpib
// leaves in ibcnt with EDVR. Every call on the board would fail alike, so the load stops after
// the first report, as when the library is missing.
void LinuxGpibDriverTest::UnconfiguredBoardIsNoted() {
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  Configured configured;
  const QString enodev = "0x8000 0 19";
  stand_in.Script({enodev, "ok", enodev, "ok", enodev, "ok"});
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());

  QVERIFY(station.Load());

  const QList<ScriptedDialogs::Shown>& shown = station.dialogs.messages;
  QCOMPARE(shown.size(), 2);
  QCOMPARE(shown[0].text,
           "Board 0 is not configured: its device file " + configured.Devices() +
               "/gpib0 exists, but linux-gpib's kernel driver answers that no board is set up "
               "behind it (EDVR with ENODEV, ibcnt=0x13). Run gpib_config for it (as root: "
               "gpib_config --minor 0) after loading the kernel driver for the board.\r\nThis "
               "load makes no further call on board 0.");
  QVERIFY(shown[1].text.startsWith("Error SendIFC.\r\n"));
  QVERIFY(shown[1].text.endsWith("ibcnt = 0x13"));
}

// The reset after a report goes to the board whose call failed, and to no other.
void LinuxGpibDriverTest::ReportResetsTheBoardOfTheFailedCall() {
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  Configured configured;
  stand_in.Script({"ok", "0x8128 2 0"});
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());
  Control<QCheckBox>(station.window(), "ChkInt2")->setChecked(true);  // board 1, address 6

  QVERIFY(station.Load());

  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(stand_in.Calls(), (QStringList{"SendIFC board=1", SendLine(1, 6, 2, "*RST"),
                                          "ibonl ud=1 onl=1", SendLine(1, 6, 2, "CONF:VOLT:DC")}));
}

void LinuxGpibDriverTest::LoadTestReachesInstrumentThroughLibrary() {
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  LinuxGpibDriver driver;
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());
  Control<QCheckBox>(station.window(), "ChkInt2")->setChecked(true);

  QVERIFY(station.Load());

  QCOMPARE(stand_in.Calls(), (QStringList{"SendIFC board=1", SendLine(1, 6, 2, "*RST"),
                                          SendLine(1, 6, 2, "CONF:VOLT:DC")}));
  QVERIFY(station.dialogs.messages.isEmpty());
}

void LinuxGpibDriverTest::FailedSendIsReportedAndNextCallsReachBoard() {
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  Configured configured;
  stand_in.Script({"ok", "0x8128 2 0"});
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());

  QVERIFY(station.Load());
  QVERIFY(station.Load());

  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(station.dialogs.messages[0].text,
           QStringLiteral("Error Sending Command Line.\r\nibsta = &H8128 < ERR CMPL CIC TACS>\r\n"
                          "iberr = ENOL <No Listener>\r\nibcnt = 0x0"));
  QCOMPARE(stand_in.Calls(),
           (QStringList{"SendIFC board=0", SendLine(0, 5, 2, "*RST"), "ibonl ud=0 onl=1",
                        SendLine(0, 5, 2, "CONF:VOLT:DC"), "SendIFC board=0",
                        SendLine(0, 5, 2, "*RST"), SendLine(0, 5, 2, "CONF:VOLT:DC")}));
}

// A long run of failing loads, each with its report's offline step: the library is loaded once
// and every call reaches an open board.
void LinuxGpibDriverTest::FailingLoadsKeepWorkingWithLibraryLoadedOnce() {
  constexpr int kLoads = 60;
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  Configured configured;
  QStringList script;
  for (int i = 0; i < kLoads; ++i)
    script << "0x8120 0 22"
           << "ok"
           << "ok"
           << "ok";
  stand_in.Script(script);
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());

  for (int i = 0; i < kLoads; ++i) QVERIFY(station.Load());

  QCOMPARE(station.dialogs.messages.size(), kLoads);
  QStringList record = stand_in.Record();
  if (record.value(0) == "# loaded") record.removeFirst();
  QCOMPARE(record.size(), 4 * kLoads);
  for (int i = 0; i < kLoads; ++i) {
    QCOMPARE(record.mid(4 * i, 4),
             (QStringList{"SendIFC board=0", "ibonl ud=0 onl=1", SendLine(0, 5, 2, "*RST"),
                          SendLine(0, 5, 2, "CONF:VOLT:DC")}));
  }
}

void LinuxGpibDriverTest::MissingSetupIsNotedOncePerLoadBeforeReports() {
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  Configured configured(false, true);
  const QString earg = "0x8000 4 0";
  stand_in.Script({earg, earg, earg, earg, earg, earg, earg, earg, earg, earg, earg, earg});
  LinuxGpibDriver driver(LinuxGpibDriver::kLibraryName, configured.Devices());
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());

  QVERIFY(station.Load());
  QVERIFY(station.Load());

  const QList<ScriptedDialogs::Shown>& shown = station.dialogs.messages;
  QCOMPARE(shown.size(), 8);
  for (const int first : {0, 4}) {
    QVERIFY2(shown[first].text.startsWith("linux-gpib's configuration file " + configured.Config() +
                                          " does not exist"),
             qPrintable(shown[first].text));
    QCOMPARE(shown[first].title, QStringLiteral("Error"));
    QVERIFY(shown[first + 1].text.startsWith("Error SendIFC.\r\n"));
    QVERIFY(shown[first + 1].text.contains("iberr = EARG <Invalid argument>"));
    QVERIFY(shown[first + 3].text.startsWith("Error Sending Command Line.\r\n"));
  }
}

// A call that does not come back (an instrument switched off, a board held by another program)
// leaves the window working: it processes events, names the call in its tool tip, and ignores a
// second Load Test. The call is let go by the test, not by a time-out.
void LinuxGpibDriverTest::BlockedCallLeavesWindowFreeAndIgnoresSecondClick() {
  StationOnStandIn on;
  QVERIFY(on.station.Start());
  QVERIFY(StandIn::Load());
  StandIn::BlockCalls(60000);
  StandIn& stand_in = on.stand_in;
  RunningStation& station = on.station;
  QuarvilTest& w = station.window();

  Control<QPushButton>(w, "cmdLoadTest")->click();
  QVERIFY(QTest::qWaitFor([&] { return stand_in.Blocking(); }));
  bool timer_ran = false;
  QTimer::singleShot(0, &w, [&timer_ran] { timer_ran = true; });
  QVERIFY(QTest::qWaitFor([&] { return timer_ran; }));
  QVERIFY(station.load_test().Busy());
  QVERIFY(QGuiApplication::overrideCursor());
  QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QVERIFY(QTest::qWaitFor([&] { return !w.toolTip().isEmpty(); }));
  QCOMPARE(w.toolTip(), QStringLiteral("Load Test is waiting for the bus: SendIFC on board 0"));
  Control<QPushButton>(w, "cmdLoadTest")->click();
  QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(), 3);

  StandIn::BlockCalls(0);
  QVERIFY(station.WaitForLoad());
  QCOMPARE(stand_in.Calls(), (QStringList{"SendIFC board=0", SendLine(0, 5, 2, "*RST"),
                                          SendLine(0, 5, 2, "CONF:VOLT:DC")}));
  QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(), 3);
  QVERIFY(w.toolTip().isEmpty());
  QVERIFY(!QGuiApplication::overrideCursor());
}

void LinuxGpibDriverTest::ClosingDuringLoadWaitsForCallThenCloses() {
  StationOnStandIn on;
  QVERIFY(on.station.Start());
  QVERIFY(StandIn::Load());
  StandIn::BlockCalls(60000);
  StandIn& stand_in = on.stand_in;
  RunningStation& station = on.station;
  QuarvilTest& w = station.window();

  Control<QPushButton>(w, "cmdLoadTest")->click();
  QVERIFY(QTest::qWaitFor([&] { return stand_in.Blocking(); }));
  QVERIFY(!w.close());
  QVERIFY(w.isVisible());

  StandIn::BlockCalls(0);
  QVERIFY(QTest::qWaitFor([&] { return !w.isVisible(); }));
  QCOMPARE(stand_in.Calls(), QStringList{"SendIFC board=0"});
  QVERIFY(station.dialogs.messages.isEmpty());
}

QTEST_MAIN(LinuxGpibDriverTest)
#include "test_linux_gpib_driver.moc"
