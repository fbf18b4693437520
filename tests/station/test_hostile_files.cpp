#include <sqlite3.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "StationFiles.h"
#include "core/common/FolderLock.h"
#include "core/settings/PasswordHash.h"
#include "help/FileSizeLimit.h"
#include "support/MainWindowControls.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/UserInput.h"

using station_files::Entry;

Q_DECLARE_METATYPE(Entry)

class HostileFilesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void HelpFilesThatAreNoTextFiles_data();
  void HelpFilesThatAreNoTextFiles();
  void KilledStationLeavesFolderFree();
  void OversizeInstructionsShownInPartAndKeptWhole();

 private:
  QString hash_916_;
};

namespace {

const QList<TestRecord> kTests = {{"PSU-01", "VOLT 5", "OUTP ON", "Check the fuse"}};

QByteArray SettingsWithLine(int line_number, const QByteArray& line) {
  QList<QByteArray> lines = {"0", "1", "2", "5", "6", "7", "", "0"};
  lines[line_number - 1] = line;
  return lines.join("\r\n") + "\r\n";
}

// A station that ran its start-up, and what that start-up reported when it failed.
struct StartedStation {
  StartedStation() {
    QObject::connect(&station.window(), &QuarvilTest::StartupFailed,
                     [this](const QString& message) { failure = message; });
  }
  RunningStation station;
  QString failure;
};

}  // namespace

void HostileFilesTest::initTestCase() {
  hash_916_ = password_hash::Hash(QStringLiteral("916")).Value();
}

void HostileFilesTest::HelpFilesThatAreNoTextFiles_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<Entry>("entry");
  QTest::addColumn<QString>("problem");
  const QString guide = QStringLiteral("QuarvelHelp.txt");
  const QString about = QStringLiteral("QuarvelTest.project");
  QTest::newRow("guide: link to /dev/zero")
      << guide << Entry::kLinkToDevZero << "is not a regular file: it is a character device";
  QTest::newRow("guide: FIFO") << guide << Entry::kFifo << "is not a regular file: it is a FIFO";
  QTest::newRow("guide: 1 GB") << guide << Entry::kSparseGigabyte << "is larger than 262144 bytes";
  QTest::newRow("description: link to /dev/zero")
      << about << Entry::kLinkToDevZero << "is not a regular file: it is a character device";
  QTest::newRow("description: FIFO")
      << about << Entry::kFifo << "is not a regular file: it is a FIFO";
  QTest::newRow("description: 1 GB")
      << about << Entry::kSparseGigabyte << "is larger than 65536 bytes";
}

void HostileFilesTest::HelpFilesThatAreNoTextFiles() {
  QFETCH(QString, name);
  QFETCH(Entry, entry);
  QFETCH(QString, problem);
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  RunningStation station;
  QVERIFY(station.Start());
  QVERIFY(station_files::Put(dir, name, entry));
  const long memory_before = station_files::PeakMemoryKb();

  ClickAsUser(name.endsWith(QLatin1String(".txt")) ? Ui(station.window()).Help
                                                   : Ui(station.window()).About);

  QVERIFY(QTest::qWaitFor([&] { return !station.dialogs.messages.isEmpty(); }));
  const QString message = station.dialogs.messages.back().text;
  QVERIFY2(message.contains(problem), qPrintable(message));
  QVERIFY2(message.contains(dir.Path(name)), qPrintable(message));
  QVERIFY(station_files::PeakMemoryKb() - memory_before < 256 * 1024);
}

void HostileFilesTest::KilledStationLeavesFolderFree() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  QProcess other;
  other.setWorkingDirectory(QDir::currentPath());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  other.setProcessEnvironment(environment);
  other.start(QStringLiteral(QUARVEL_STATION_PROGRAM), {});
  QVERIFY(other.waitForStarted());
  QVERIFY(QTest::qWaitFor(
      [] { return FolderLock::Take(QDir::currentPath())->outcome() == FolderLock::Outcome::kBusy; },
      30000));

  other.kill();  // SIGKILL: nothing of the station's own runs any more
  QVERIFY(other.waitForFinished());

  StartedStation started;
  QVERIFY(started.station.Start());
  QVERIFY2(started.failure.isEmpty(), qPrintable(started.failure));
}

void HostileFilesTest::OversizeInstructionsShownInPartAndKeptWhole() {
  // A megabyte without a line break, with a character on either side of the cut.
  QString huge = QString(999'991, QLatin1Char('w'));
  huge += QStringLiteral("\u00e9nd of it");
  const TestRecord big{"BIG", "VOLT 1", "OUTP ON", huge};
  const TestRecord small{"SMALL", "VOLT 2", "OUTP OFF", QStringLiteral("Short")};
  StationDir dir;
  dir.WriteStation({big, small}, hash_916_);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();

  // Shown at start-up: the start, and a mark naming the whole length.
  const QString shown = Ui(w).txtTestInstructions->toPlainText();
  QVERIFY(shown.startsWith(huge.left(1000)));
  QVERIFY2(shown.contains(QStringLiteral("hold 1000000 characters")), qPrintable(shown.right(200)));
  QVERIFY(shown.size() < 11000);
  QVERIFY(Ui(w).txtTestInstructions->isReadOnly());

  // An edit to another field of that test stores that field alone.
  QTest::keyClick(Ui(w).txtCommand[0], Qt::Key_End);
  QTest::keyClicks(Ui(w).txtCommand[0], QStringLiteral("X"));
  Ui(w).lstTestIDs->setCurrentRow(Ui(w).lstTestIDs->RowOf(QStringLiteral("SMALL")));
  QTest::keyClick(Ui(w).lstTestIDs, Qt::Key_Up);  // the user's choice of BIG, by keyboard
  QCOMPARE(Ui(w).txtTestId->text(), QStringLiteral("BIG"));
  QVERIFY(Ui(w).txtTestInstructions->toPlainText().size() < 11000);
  QTest::keyClick(Ui(w).lstTestIDs, Qt::Key_Down);
  QCOMPARE(Ui(w).txtTestId->text(), QStringLiteral("SMALL"));
  QVERIFY(!Ui(w).txtTestInstructions->isReadOnly());

  w.close();
  const QList<TestRecord> stored = dir.Records();
  QCOMPARE(stored.size(), 2);
  QCOMPARE(stored[0].Instructions.size(), huge.size());
  QVERIFY(stored[0].Instructions == huge);
  QCOMPARE(stored[0].CommandDetail0, QStringLiteral("VOLT 1X"));
  QCOMPARE(stored[1].Instructions, small.Instructions);
}

QTEST_MAIN(HostileFilesTest)
#include "test_hostile_files.moc"
