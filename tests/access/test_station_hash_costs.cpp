// The one test program that hashes at the station's own costs (the others lower them): what the
// station and its set-up tool write into line 7 carries libsodium's interactive limits.

#include <QDir>
#include <QTest>

#include "AccessActions.h"
#include "core/settings/PasswordHash.h"
#include "setup/NewStation.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"

using namespace access_actions;

namespace {

const QString kStationCosts = QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$");

}  // namespace

class StationHashCostsTest : public QObject {
  Q_OBJECT
 private slots:
  void StationWritesInteractiveCosts();
  void NewStationWritesInteractiveCosts();
};

void StationHashCostsTest::StationWritesInteractiveCosts() {
  StationDir dir;
  dir.WriteStation({}, QStringLiteral("916"));
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  // The clear password as read, written back as its hash at start.
  const QString at_start = SettingsLines(dir).value(6);
  QVERIFY2(at_start.startsWith(kStationCosts), qPrintable(at_start));
  QVERIFY(password_hash::Verify(at_start, QStringLiteral("916")));

  // A password changed in Programmer mode.
  QuarvilTest& w = station.window();
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));
  Click(Control<QPushButton>(w, "cmdChangePassword"));
  Type(Control<TextBox>(w, "txtPassword"), QStringLiteral("Quartz"));
  PressEnter(w);
  const QString changed = SettingsLines(dir).value(6);
  QVERIFY2(changed.startsWith(kStationCosts), qPrintable(changed));
  QVERIFY(password_hash::Verify(changed, QStringLiteral("Quartz")));
}

void StationHashCostsTest::NewStationWritesInteractiveCosts() {
  StationDir dir;
  QVERIFY(NewStation(dir.Root()).Make().Ok());
  const QString line7 = SettingsLines(dir).value(6);
  QVERIFY2(line7.startsWith(kStationCosts), qPrintable(line7));
  QVERIFY(password_hash::Verify(line7, QStringLiteral("mandolin")));
}

QTEST_MAIN(StationHashCostsTest)
#include "test_station_hash_costs.moc"
