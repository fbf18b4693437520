#include <sqlite3.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "StationFiles.h"
#include "core/common/FolderLock.h"
#include "core/settings/PasswordHash.h"
#include "help/FileSizeLimit.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/UserInput.h"

using station_files::Entry;

Q_DECLARE_METATYPE(Entry)

class HostileFilesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void StartupRefusesFile_data();
  void StartupRefusesFile();
  void SettingsFileUpToItsLimitIsRead();
  void FolderWithoutStationSaysHowToMakeOne();
  void ClearPasswordThatCannotBeRewrittenIsReported();
  void HelpFilesThatAreNoTextFiles_data();
  void HelpFilesThatAreNoTextFiles();
  void SecondStationInFolderEndsChangingNothing();
  void LockFileLeftBehindNeverBlocks();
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

void HostileFilesTest::StartupRefusesFile_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<Entry>("entry");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("problem");

  const QString settings = QStringLiteral("CommandsParams.ini");
  const QString location = QStringLiteral("CommandsPos.ini");
  QTest::newRow("settings: link to /dev/zero") << settings << Entry::kLinkToDevZero << QByteArray()
                                               << "is not a regular file: it is a character device";
  QTest::newRow("settings: FIFO") << settings << Entry::kFifo << QByteArray()
                                  << "is not a regular file: it is a FIFO";
  QTest::newRow("settings: folder")
      << settings << Entry::kFolder << QByteArray() << "is not a regular file: it is a folder";
  QTest::newRow("settings: 1 GB") << settings << Entry::kSparseGigabyte << SettingsWithLine(7, "")
                                  << "is larger than 4096 bytes";
  QTest::newRow("location: link to /dev/zero") << location << Entry::kLinkToDevZero << QByteArray()
                                               << "is not a regular file: it is a character device";
  QTest::newRow("location: FIFO") << location << Entry::kFifo << QByteArray()
                                  << "is not a regular file: it is a FIFO";
  QTest::newRow("location: 1 GB") << location << Entry::kSparseGigabyte
                                  << QByteArray("Commands.db\r\n") << "is larger than 8192 bytes";
  QTest::newRow("location: 5000 characters")
      << location << Entry::kBytes << QByteArray(5000, 'L') + "\r\n"
      << "a location has at most 4096 characters";
  QTest::newRow("database: a folder") << QStringLiteral("Commands.db") << Entry::kFolder
                                      << QByteArray() << "is not a regular file: it is a folder";
  QTest::newRow("database: a FIFO") << QStringLiteral("Commands.db") << Entry::kFifo << QByteArray()
                                    << "is not a regular file: it is a FIFO";
  QTest::newRow("database: link to /dev/zero")
      << QStringLiteral("Commands.db") << Entry::kLinkToDevZero << QByteArray()
      << "is not a regular file: it is a character device";

  const QByteArray valid = password_hash::Hash(QStringLiteral("916")).Value().toLatin1();
  const QByteArray costs = "$argon2id$v=19$m=65536,t=2,p=1$";
  const QByteArray tail = valid.mid(costs.size());
  const QString malformed = QStringLiteral("starts like a password hash");
  QTest::newRow("line 7: hash cut short")
      << settings << Entry::kBytes << SettingsWithLine(7, valid.left(valid.size() - 10))
      << malformed;
  QTest::newRow("line 7: bad base64")
      << settings << Entry::kBytes << SettingsWithLine(7, costs + "!!!!" + tail) << malformed;
  QTest::newRow("line 7: trailing blank")
      << settings << Entry::kBytes << SettingsWithLine(7, valid + " ") << malformed;
  QTest::newRow("line 7: argon2i")
      << settings << Entry::kBytes << SettingsWithLine(7, "$argon2i$v=19$m=65536,t=2,p=1$" + tail)
      << malformed;
  QTest::newRow("line 7: 4 GB of memory")
      << settings << Entry::kBytes
      << SettingsWithLine(7, "$argon2id$v=19$m=4194304,t=2,p=1$" + tail)
      << "(m=4194304, t=2, p=1) are beyond what the station accepts";
  QTest::newRow("line 7: four million passes")
      << settings << Entry::kBytes
      << SettingsWithLine(7, "$argon2id$v=19$m=65536,t=4000000,p=1$" + tail)
      << "(m=65536, t=4000000, p=1) are beyond";
  QTest::newRow("line 8: 3000 characters")
      << settings << Entry::kBytes << SettingsWithLine(8, QByteArray(3000, '7'))
      << QString(QStringLiteral("\u2026 [cut: 3000 characters in all]\" on line 8"));
}

void HostileFilesTest::StartupRefusesFile() {
  QFETCH(QString, name);
  QFETCH(Entry, entry);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, problem);
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  QVERIFY(station_files::Put(dir, name, entry, bytes));
  const auto before = station_files::Snapshot(dir);
  const long memory_before = station_files::PeakMemoryKb();
  // Also said on standard error, for whoever started the station from a terminal.
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(problem)));

  StartedStation started;
  QVERIFY(started.station.Start());

  QVERIFY2(started.failure.contains(problem), qPrintable(started.failure));
  QVERIFY2(started.failure.contains(QDir::current().absoluteFilePath(name)),
           qPrintable(started.failure));
  QVERIFY2(started.failure.size() < 1000, qPrintable(started.failure));
  QCOMPARE(started.station.dialogs.messages.size(), 1);
  QCOMPARE(started.station.dialogs.messages[0].text, started.failure);
  QCOMPARE(station_files::Snapshot(dir), before);
  // Nothing near the file's size was read.
  QVERIFY(station_files::PeakMemoryKb() - memory_before < 256 * 1024);
}

void HostileFilesTest::SettingsFileUpToItsLimitIsRead() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  QByteArray bytes = SettingsWithLine(7, hash_916_.toLatin1());
  bytes += QByteArray(4096 - bytes.size() - 2, 'x') + "\r\n";  // lines after the eighth: ignored
  QCOMPARE(bytes.size(), 4096);
  dir.Write(QStringLiteral("CommandsParams.ini"), bytes);
  StartedStation started;
  QVERIFY(started.station.Start());
  QVERIFY2(started.failure.isEmpty(), qPrintable(started.failure));
  QCOMPARE(started.station.window().cmdOperatorProgrammer->text(), QStringLiteral("Programmer"));
}

void HostileFilesTest::FolderWithoutStationSaysHowToMakeOne() {
  StationDir dir;
  const QString folder = QDir::currentPath();
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("quarvel-test-setup")));
  StartedStation started;
  QVERIFY(started.station.Start());
  QVERIFY2(started.failure.startsWith(QStringLiteral("The file %1 was not found.")
                                          .arg(dir.Path(QStringLiteral("CommandsPos.ini")))),
           qPrintable(started.failure));
  QVERIFY2(started.failure.contains(QStringLiteral("There is no station in the folder %1. To "
                                                   "make one there, run \"quarvel-test-setup %1\"")
                                        .arg(folder)),
           qPrintable(started.failure));
  QCOMPARE(station_files::Snapshot(dir), (QMap<QString, QByteArray>{}));
}

void HostileFilesTest::ClearPasswordThatCannotBeRewrittenIsReported() {
  StationDir dir;
  dir.WriteStation(kTests, QStringLiteral("916"));
  const QByteArray before = dir.Read(QStringLiteral("CommandsParams.ini"));
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("in the clear")));
  StartedStation started;
  {
    const FileSizeLimit full_disk(20);
    QVERIFY(started.station.Start());
  }
  QVERIFY2(started.failure.isEmpty(), qPrintable(started.failure));
  QCOMPARE(started.station.dialogs.messages.size(), 1);
  const QString message = started.station.dialogs.messages[0].text;
  QVERIFY2(message.contains(dir.Path(QStringLiteral("CommandsParams.ini"))), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("still holds the Programmer password in the clear")),
           qPrintable(message));
  QCOMPARE(dir.Read(QStringLiteral("CommandsParams.ini")), before);
  // The station goes on, guarded by that password.
  QCOMPARE(started.station.window().cmdOperatorProgrammer->text(), QStringLiteral("Programmer"));
  QCOMPARE(started.station.window().txtTestId->text(), QStringLiteral("PSU-01"));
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

  ClickAsUser(name.endsWith(QLatin1String(".txt")) ? station.window().Help
                                                   : station.window().About);

  QVERIFY(QTest::qWaitFor([&] { return !station.dialogs.messages.isEmpty(); }));
  const QString message = station.dialogs.messages.back().text;
  QVERIFY2(message.contains(problem), qPrintable(message));
  QVERIFY2(message.contains(dir.Path(name)), qPrintable(message));
  QVERIFY(station_files::PeakMemoryKb() - memory_before < 256 * 1024);
}

void HostileFilesTest::SecondStationInFolderEndsChangingNothing() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  RunningStation first;
  QVERIFY(first.Start());
  QVERIFY(first.dialogs.messages.isEmpty());
  const auto before = station_files::Snapshot(dir);
  const QString expected =
      QStringLiteral("A station is already running in the folder %1.").arg(QDir::currentPath());
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(expected)));

  StartedStation second;
  QVERIFY(second.station.Start());

  QVERIFY2(second.failure.startsWith(expected), qPrintable(second.failure));
  QCOMPARE(second.station.dialogs.messages.size(), 1);
  QCOMPARE(station_files::Snapshot(dir), before);
  // The first station goes on as it was.
  QCOMPARE(first.window().txtTestId->text(), QStringLiteral("PSU-01"));
  QVERIFY(first.window().SaveStationSettings());
}

void HostileFilesTest::LockFileLeftBehindNeverBlocks() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  dir.Write(QString::fromLatin1(FolderLock::kFileName), "left by some earlier run");
  for (int run = 0; run < 2; ++run) {
    StartedStation started;
    QVERIFY(started.station.Start());
    QVERIFY2(started.failure.isEmpty(), qPrintable(started.failure));
  }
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
  const QString shown = w.txtTestInstructions->toPlainText();
  QVERIFY(shown.startsWith(huge.left(1000)));
  QVERIFY2(shown.contains(QStringLiteral("hold 1000000 characters")), qPrintable(shown.right(200)));
  QVERIFY(shown.size() < 11000);
  QVERIFY(w.txtTestInstructions->isReadOnly());

  // An edit to another field of that test stores that field alone.
  QTest::keyClick(w.txtCommand[0], Qt::Key_End);
  QTest::keyClicks(w.txtCommand[0], QStringLiteral("X"));
  w.lstTestIDs->setCurrentRow(w.lstTestIDs->RowOf(QStringLiteral("SMALL")));
  QTest::keyClick(w.lstTestIDs, Qt::Key_Up);  // the user's choice of BIG, by keyboard
  QCOMPARE(w.txtTestId->text(), QStringLiteral("BIG"));
  QVERIFY(w.txtTestInstructions->toPlainText().size() < 11000);
  QTest::keyClick(w.lstTestIDs, Qt::Key_Down);
  QCOMPARE(w.txtTestId->text(), QStringLiteral("SMALL"));
  QVERIFY(!w.txtTestInstructions->isReadOnly());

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
