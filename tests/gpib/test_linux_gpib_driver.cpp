#include "StandIn.h"

#include "app/Station.h"
#include "core/bus/LinuxGpibDriver.h"
#include "ui/station/QuarvilTest.h"
#include "support/RunningStation.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"

#include <QSignalBlocker>
#include <QTest>

namespace {

QString SendLine(int board, int address, int end, const QByteArray& bytes) {
  return QStringLiteral("Send board=%1 address=%2 end=%3 count=%4 bytes=%5")
      .arg(board)
      .arg(address)
      .arg(end)
      .arg(bytes.size())
      .arg(QString::fromLatin1(bytes.toHex().toUpper()));
}

void WriteStation(const StationDir& dir) {
  dir.WriteDatabase({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
}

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
  void BringsBoardBackAfterTakingItOffline_data();
  void BringsBoardBackAfterTakingItOffline();
  void TakesOfflineBoardOfflineAgainWithoutRestart();
  void BoundsRestartsOfLibrary();
  void RetriesSetupAtNextCallAfterFailure();
  void RefusesLibraryWithoutTheCalls();
  void LoadTestReachesInstrumentThroughLibrary();
  void FailedSendIsReportedAndNextCallsReachBoard();
};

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
  QVERIFY(driver.SetupFailure().isEmpty());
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
  QTest::newRow("high bits dropped, ERR negative") << "0x18128 2 0x12345" << -32472 << 2 << 0x2345
                                                  << true;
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
  LinuxGpibDriver driver;
  driver.MarkSetupNotDone();
  QCOMPARE(stand_in.Loads(), 0);  // the setup waits for the first call
  driver.SendIFC(0);
  driver.MarkSetupNotDone();
  driver.SendIFC(0);
  QCOMPARE(stand_in.Record(), (QStringList{"# loaded", "SendIFC board=0", "SendIFC board=0"}));
}

void LinuxGpibDriverTest::BringsBoardBackAfterTakingItOffline_data() {
  QTest::addColumn<QString>("ibonl_status");
  QTest::addColumn<int>("next_board");
  QTest::addColumn<qsizetype>("loads");
  QTest::newRow("board 0 taken offline, next call on it") << "ok" << 0 << qsizetype(2);
  QTest::newRow("other boards stay as they are") << "ok" << 1 << qsizetype(1);
  QTest::newRow("refused ibonl closed nothing") << "0x8000 4 0" << 0 << qsizetype(1);
}

void LinuxGpibDriverTest::BringsBoardBackAfterTakingItOffline() {
  QFETCH(QString, ibonl_status);
  QFETCH(int, next_board);
  QFETCH(qsizetype, loads);
  StandIn stand_in;
  stand_in.Script({"0x8128 2 0", ibonl_status, "ok"});
  LinuxGpibDriver driver;

  driver.Send(0, 5, "*RST", GpibDriver::kNLend);
  driver.ibonl(0, 0);
  driver.Send(next_board, 5, "*CLS", GpibDriver::kNLend);

  QCOMPARE(stand_in.Calls(), (QStringList{SendLine(0, 5, 2, "*RST"), "ibonl ud=0 onl=0",
                                          SendLine(next_board, 5, 2, "*CLS")}));
  QCOMPARE(stand_in.Loads(), loads);
  QVERIFY(!driver.Status().Failed());
}

// Loads on board 1 whose reports each take unit 0 offline: the restarts are kept for the call
// that needs board 0 again.
void LinuxGpibDriverTest::TakesOfflineBoardOfflineAgainWithoutRestart() {
  StandIn stand_in;
  stand_in.Script({"0x8128 2 0", "ok", "0x8128 2 0", "ok", "ok"});
  LinuxGpibDriver driver;

  driver.Send(1, 5, "*RST", GpibDriver::kNLend);
  driver.ibonl(0, 0);
  driver.Send(1, 5, "*CLS", GpibDriver::kNLend);
  driver.ibonl(0, 0);
  driver.SendIFC(0);

  QCOMPARE(stand_in.Record(),
           (QStringList{"# loaded", SendLine(1, 5, 2, "*RST"), "ibonl ud=0 onl=0",
                        SendLine(1, 5, 2, "*CLS"), "ibonl ud=0 onl=0 closed", "# loaded",
                        "SendIFC board=0"}));
  QVERIFY(!driver.Status().Failed());
}

void LinuxGpibDriverTest::BoundsRestartsOfLibrary() {
  StandIn stand_in;
  LinuxGpibDriver driver;
  for (int i = 0; i < LinuxGpibDriver::kMaxRestarts; ++i) {
    driver.ibonl(0, 0);
    driver.SendIFC(0);
    QVERIFY(!driver.Status().Failed());
  }
  QCOMPARE(stand_in.Loads(), LinuxGpibDriver::kMaxRestarts + 1);

  driver.ibonl(0, 0);
  driver.SendIFC(0);
  QVERIFY(driver.Status().Failed());
  QCOMPARE(int(driver.Status().iberr), int(GpibDriver::kEdvr));
  QVERIFY(driver.SetupFailure().contains("restart the station"));
  QCOMPARE(stand_in.Loads(), LinuxGpibDriver::kMaxRestarts + 1);

  driver.SendIFC(1);
  QVERIFY(!driver.Status().Failed());
  QVERIFY(driver.SetupFailure().isEmpty());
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
  QVERIFY(driver.SetupFailure().isEmpty());
  QCOMPARE(stand_in.Calls(), QStringList{"SendIFC board=0"});
}

void LinuxGpibDriverTest::RefusesLibraryWithoutTheCalls() {
  LinuxGpibDriver driver("libm.so.6");
  driver.Send(0, 5, "X", GpibDriver::kNLend);
  QVERIFY(driver.Status().Failed());
  QCOMPARE(int(driver.Status().iberr), int(GpibDriver::kEdvr));
  QVERIFY2(driver.SetupFailure().contains("SendIFC"), qPrintable(driver.SetupFailure()));
}

void LinuxGpibDriverTest::LoadTestReachesInstrumentThroughLibrary() {
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  LinuxGpibDriver driver;
  RunningStation station(driver);
  QVERIFY(station.Start());
  station.window().ChkInt2->setChecked(true);

  station.window().cmdLoadTest->click();

  QCOMPARE(stand_in.Calls(), (QStringList{"SendIFC board=1", SendLine(1, 6, 2, "*RST"),
                                          SendLine(1, 6, 2, "CONF:VOLT:DC")}));
  QVERIFY(station.dialogs.messages.isEmpty());
}

void LinuxGpibDriverTest::FailedSendIsReportedAndNextCallsReachBoard() {
  StationDir dir;
  WriteStation(dir);
  StandIn stand_in;
  stand_in.Script({"ok", "0x8128 2 0"});
  LinuxGpibDriver driver;
  RunningStation station(driver);
  QVERIFY(station.Start());

  station.window().cmdLoadTest->click();
  station.window().cmdLoadTest->click();

  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(station.dialogs.messages[0].text,
           QStringLiteral("Error Sending Command Line.\r\nibsta = &H8128 < ERR CMPL CIC TACS>\r\n"
                          "iberr = ENOL <No Listener>\r\nibcnt = 0x0"));
  QCOMPARE(stand_in.Record(),
           (QStringList{"# loaded", "SendIFC board=0", SendLine(0, 5, 2, "*RST"),
                        "ibonl ud=0 onl=0", "# loaded", SendLine(0, 5, 2, "CONF:VOLT:DC"),
                        "SendIFC board=0", SendLine(0, 5, 2, "*RST"),
                        SendLine(0, 5, 2, "CONF:VOLT:DC")}));
}

QTEST_MAIN(LinuxGpibDriverTest)
#include "test_linux_gpib_driver.moc"
