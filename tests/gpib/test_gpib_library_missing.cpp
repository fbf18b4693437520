#include <dlfcn.h>

#include <QTest>

#include "app/Station.h"
#include "core/bus/LinuxGpibDriver.h"
#include "support/RunningStation.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/ActionsLogView.h"
#include "ui/station/QuarvilTest.h"

// The station where linux-gpib is not installed: the library cannot be loaded, every call fails
// as a driver error, and the operator is told why once per Load Test, which then ends.
class GpibLibraryMissingTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void CallsFailAsDriverErrors();
  void LoadTestExplainsOnceAndStops();
  void CardClearNeedsNoLibrary();
};

namespace {

void WriteStation(const StationDir& dir, bool card_installed) {
  dir.WriteDatabase({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", card_installed ? "1" : "0"});
}

QString Report(const QString& step) {
  return step +
         QStringLiteral("\r\nibsta = &H8000 < ERR>\r\niberr = EDVR <DOS Error>\r\nibcnt = 0x0");
}

}  // namespace

void GpibLibraryMissingTest::initTestCase() {
  if (void* handle = dlopen(LinuxGpibDriver::kLibraryName, RTLD_NOW | RTLD_LOCAL)) {
    dlclose(handle);
    QSKIP("linux-gpib's libgpib.so.0 is installed on this machine");
  }
}

void GpibLibraryMissingTest::CallsFailAsDriverErrors() {
  LinuxGpibDriver driver;
  driver.SendIFC(0);
  QCOMPARE(int(driver.Status().ibsta), -32768);
  QCOMPARE(int(driver.Status().iberr), int(GpibDriver::kEdvr));
  QCOMPARE(int(driver.Status().ibcnt), 0);
  QVERIFY2(driver.SetupFailure().contains("libgpib.so.0"), qPrintable(driver.SetupFailure()));

  driver.Send(0, 5, "*RST", GpibDriver::kNLend);
  QVERIFY(driver.Status().Failed());
  driver.ibonl(0, 0);
  QVERIFY(driver.Status().Failed());
}

void GpibLibraryMissingTest::LoadTestExplainsOnceAndStops() {
  StationDir dir;
  WriteStation(dir, true);
  LinuxGpibDriver driver;
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());

  QVERIFY(station.Load());
  QVERIFY(station.Load());

  const QList<ScriptedDialogs::Shown>& shown = station.dialogs.messages;
  // Each load: the note, saying that the load makes no further call, and the first call's report.
  QCOMPARE(shown.size(), 4);
  for (const int first : {0, 2}) {
    const QString& note = shown[first].text;
    QVERIFY2(note.startsWith("The GPIB library could not be loaded: libgpib.so.0"),
             qPrintable(note));
    QVERIFY2(note.endsWith("\r\nThis load makes no further call on board 0."), qPrintable(note));
    QCOMPARE(shown[first].title, QStringLiteral("Error"));
    QCOMPARE(shown[first + 1].text, Report("Error SendIFC."));
  }
  QCOMPARE(Control<ActionsLogView>(station.window(), "ReadingsList")->count(), 6);
}

void GpibLibraryMissingTest::CardClearNeedsNoLibrary() {
  StationDir dir;
  WriteStation(dir, false);
  LinuxGpibDriver driver;
  RunningStation station(dir.Folder(), driver);
  QVERIFY(station.Start());

  QVERIFY(station.Load());

  QVERIFY(station.dialogs.messages.isEmpty());
  QCOMPARE(Control<ActionsLogView>(station.window(), "ReadingsList")->count(), 3);
  QVERIFY(driver.SetupFailure().isEmpty());
}

QTEST_MAIN(GpibLibraryMissingTest)
#include "test_gpib_library_missing.moc"
