/*
 * Checks how a station copes with hostile or stray entries in its folder and with its folder being
 * disturbed while it runs. Each test builds a fresh StationDir holding kTests and the password
 * hash made once in initTestCase. Most tests then run the station in-process through
 * RunningStation, whose dialogs record every message shown, and assert on that text and on the
 * files left behind. Two tests start the real station program with QProcess instead, to see its
 * standard error or to kill it outright.
 */
#include <sqlite3.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "StationFiles.h"
#include "core/common/FolderLock.h"
#include "core/settings/PasswordHash.h"
#include "help/FileSizeLimit.h"
#include "help/HelpStation.h"
#include "support/ProcessFigures.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/UserInput.h"
#include "support/WindowControl.h"
#include "ui/station/ActionsLogView.h"

using station_files::Entry;

// Lets the data rows of HelpFilesThatAreNoTextFiles carry an Entry through addColumn and QFETCH.
Q_DECLARE_METATYPE(Entry)

class HostileFilesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void HelpFilesThatAreNoTextFiles_data();
  void HelpFilesThatAreNoTextFiles();
  void StationWritesNoFileThroughALink_data();
  void StationWritesNoFileThroughALink();
  void DeletedLockFileLetsNoSecondStationIn();
  void StaleTemporaryFilesOfTheStationAreRemovedAtStart();
  void StartupMessageReachesStandardErrorWhole();
  void StationFolderMovedWhileRunningIsSaidSo();
  void KilledStationLeavesFolderFree();
  void OversizeInstructionsShownInPartAndKeptWhole();

 private:
  // Hash of the password "916", made once in initTestCase and written into every station these
  // tests build.
  QString hash_916_;
};

namespace {

// One test record: its id, then CommandDetail0, a second command, and the instructions last, as
// OversizeInstructionsShownInPartAndKeptWhole reads them back.
const QList<CommandRecord> kTests = {{"PSU-01", "VOLT 5", "OUTP ON", "Check the fuse"}};

// Builds an eight-line CRLF settings file with line line_number (1-based, 1 to 8) replaced. For
// example, SettingsWithLine(8, x) gives "0", "1", "2", "5", "6", "7", an empty seventh line, then
// x.
QByteArray SettingsWithLine(int line_number, const QByteArray& line) {
  QList<QByteArray> lines = {"0", "1", "2", "5", "6", "7", "", "0"};
  lines[line_number - 1] = line;
  return lines.join("\r\n") + "\r\n";
}

// A station that ran its start-up, and what that start-up reported when it failed.
struct StartedStation {
  // Connects before anyone calls Start, so a failure reported during start-up lands in failure.
  // The lambda keeps this, so the object must stay where it was built.
  explicit StartedStation(const StationDir& dir) : station(dir.Folder()) {
    QObject::connect(&station.window(), &QuarvilTest::StartupFailed,
                     [this](const QString& message) { failure = message; });
  }
  RunningStation station;
  // Stays empty when start-up reported nothing.
  QString failure;
};

// What a test does that makes the station write one of its files.
enum class Writing { kStart, kSaveSettings, kHelp, kSaveGuide, kLoad };

// Clicks Help, then "Edit Help", then Save in the editor.
bool SaveGuideInEditor(QuarvilTest& window) {
  ClickAsUser(Control<ClickableLabel>(window, "Help"));
  auto* viewer = HelpStation::Shown<QuarvelHelp>();
  // Each window must be active before its button is clicked; a null or inactive window returns
  // false, so the caller's QVERIFY fails instead of clicking nothing.
  if (viewer == nullptr || !QTest::qWaitForWindowActive(viewer)) return false;
  QTest::mouseClick(Control<QPushButton>(viewer, "cmdEditHelp"), Qt::LeftButton);
  auto* editor = HelpStation::Shown<QuarvelTestHelpEdit>();
  if (editor == nullptr || !QTest::qWaitForWindowActive(editor)) return false;
  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  return true;
}

// The station program started offscreen in the test's folder, its working directory: the folder
// it takes as its station folder.
void StartStationProgram(QProcess& program, const StationDir& dir) {
  // The program gets no arguments, so the working directory alone tells it which folder is its
  // station folder.
  program.setWorkingDirectory(dir.Root());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Offscreen lets the program run without a display. start returns at once; callers wait with
  // waitForStarted.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(QUARVEL_STATION_PROGRAM), {});
}

}  // namespace

// Lets the data rows of StationWritesNoFileThroughALink carry a Writing.
Q_DECLARE_METATYPE(Writing)

void HostileFilesTest::initTestCase() {
  hash_916_ = password_hash::Hash(QStringLiteral("916")).Value();
}

// Each row names a file, the entry put in its place, and text the refusal must contain. The
// guide's limit, 262144 bytes, is four times the description's 65536.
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

// The station starts before the file is replaced, so the check under test runs when Help or About
// opens the file, not at start-up.
void HostileFilesTest::HelpFilesThatAreNoTextFiles() {
  QFETCH(QString, name);
  QFETCH(Entry, entry);
  QFETCH(QString, problem);
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QVERIFY(station_files::Put(dir, name, entry));
  const long memory_before = process_figures::PeakMemoryKb();

  // Only the .txt guide opens through Help; the .project description opens through About.
  ClickAsUser(name.endsWith(QLatin1String(".txt"))
                  ? Control<ClickableLabel>(station.window(), "Help")
                  : Control<ClickableLabel>(station.window(), "About"));

  QVERIFY(QTest::qWaitFor([&] { return !station.dialogs.messages.isEmpty(); }));
  const QString message = station.dialogs.messages.back().text;
  QVERIFY2(message.contains(problem), qPrintable(message));
  QVERIFY2(message.contains(dir.Path(name)), qPrintable(message));
  // Peak memory must grow by less than 256 * 1024 kB, so neither /dev/zero nor the 1 GB sparse
  // file was read in whole.
  QVERIFY(process_figures::PeakMemoryKb() - memory_before < 256 * 1024);
}

// Each row gives the file, whether the link's target is left absent, and what makes the station
// write that file. Only the lock file is written during start itself.
void HostileFilesTest::StationWritesNoFileThroughALink_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("dangling");
  QTest::addColumn<Writing>("writing");
  const QString settings = QStringLiteral("CommandsParams.ini");
  const QString topic = QStringLiteral("HelpModuleItem.ini");
  const QString guide = QStringLiteral("QuarvelHelp.txt");
  const QString trace = QStringLiteral("GpibTrace.csv");
  QTest::newRow("settings: link to a file, saved") << settings << false << Writing::kSaveSettings;
  QTest::newRow("help topic file: link to a file") << topic << false << Writing::kHelp;
  QTest::newRow("help topic file: dangling link") << topic << true << Writing::kHelp;
  QTest::newRow("guide: link to a file, saved") << guide << false << Writing::kSaveGuide;
  QTest::newRow("guide: dangling link, saved") << guide << true << Writing::kSaveGuide;
  QTest::newRow("trace: link to a file") << trace << false << Writing::kLoad;
  QTest::newRow("trace: dangling link") << trace << true << Writing::kLoad;
  QTest::newRow("lock file: link to a file")
      << QString::fromLatin1(FolderLock::kFileName) << false << Writing::kStart;
  QTest::newRow("lock file: dangling link")
      << QString::fromLatin1(FolderLock::kFileName) << true << Writing::kStart;
}

void HostileFilesTest::StationWritesNoFileThroughALink() {
  QFETCH(QString, name);
  QFETCH(bool, dangling);
  QFETCH(Writing, writing);
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", hash_916_, "1"});  // a card: loads use the bus
  dir.Write(QStringLiteral("QuarvelHelp.txt"), "Guide\r\n");
  // The link points out of the station folder, at a file the station may read but must not write
  // (one the station reads through the link holds what the station file would).
  QTemporaryDir outside;
  const QString target = QDir(outside.path()).filePath(QStringLiteral("target"));
  // The station's own content is copied to the target when the file exists, so anything read
  // through the link looks normal; otherwise a placeholder is used.
  const QByteArray target_bytes = dir.Exists(name) ? dir.Read(name) : QByteArray("target\r\n");
  if (!dangling) {
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(target_bytes) == target_bytes.size());
  }
  // QFile::link fails when the path already exists, so the station file is removed first.
  QFile::remove(dir.Path(name));
  QVERIFY(QFile::link(target, dir.Path(name)));

  StartedStation started(dir);
  // A start refused by the link is a failed start; every other start goes through.
  QCOMPARE(started.station.Start(), writing != Writing::kStart);
  QuarvilTest& w = started.station.window();
  // A refused start reports through failure; any other refusal is read from the dialogs below.
  QString told = started.failure;
  if (writing != Writing::kStart) {
    QVERIFY2(started.failure.isEmpty(), qPrintable(started.failure));
    switch (writing) {
      case Writing::kSaveSettings:
        // Toggling the card box changes a setting, and clicking the command box moves focus so the
        // change is saved.
        ClickAsUser(Control<QCheckBox>(w, "chkCardInstalled"));
        ClickAsUser(
            Control<TextBox>(w, "txtCommand(0)"));  // the box is saved as the focus leaves it
        break;
      case Writing::kHelp:
        ClickAsUser(Control<ClickableLabel>(w, "Help"));
        break;
      case Writing::kSaveGuide:
        QVERIFY(SaveGuideInEditor(w));
        break;
      default: {
        // The trace is written on load; a second load doubling the readings shows the refused
        // write did not stop loading.
        QVERIFY(started.station.Load());
        const int readings = Control<ActionsLogView>(w, "ReadingsList")->count();
        QVERIFY(started.station.Load());
        QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(), 2 * readings);  // loads go on
        break;
      }
    }
    // Collects every dialog message. Exactly one means repeated attempts, such as the two loads,
    // were reported only once.
    QStringList texts;
    for (const auto& message : started.station.dialogs.messages) texts << message.text;
    QCOMPARE(texts.size(), 1);  // told once, however often the station tries
    told = texts.front();
  }

  QVERIFY2(told.contains(dir.Path(name)), qPrintable(told));
  QVERIFY2(told.contains(QStringLiteral("writes only regular files in its folder")),
           qPrintable(told));
  // The link must still be there and still point at the same target, neither replaced by a file
  // nor followed.
  QCOMPARE(QFileInfo(dir.Path(name)).symLinkTarget(), target);
  // A dangling link's target must still not exist; any other target must keep its bytes unchanged.
  if (dangling) {
    QVERIFY(!QFile::exists(target));
  } else {
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), target_bytes);
  }
}

// The lock file goes while the first station still runs. A second Take must still find the folder
// busy, and the Snapshot comparison shows the refused Take left no new entry behind.
void HostileFilesTest::DeletedLockFileLetsNoSecondStationIn() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  StartedStation first(dir);
  QVERIFY(first.station.Start());
  QVERIFY(QFile::remove(dir.Path(QString::fromLatin1(FolderLock::kFileName))));
  const auto before = station_files::Snapshot(dir);

  const std::unique_ptr<FolderLock> second = FolderLock::Take(dir.Root());

  QCOMPARE(second->outcome(), FolderLock::Outcome::kBusy);
  QVERIFY2(second->Message().startsWith(QStringLiteral("A station is already running")),
           qPrintable(second->Message()));
  QCOMPARE(station_files::Snapshot(dir), before);
}

void HostileFilesTest::StaleTemporaryFilesOfTheStationAreRemovedAtStart() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  // Stale names are a station file's name, a dot and exactly six letters or digits. Each kept name
  // breaks one of those rules: ".bak" has three characters, "aB3xYz1" has seven, Notes.txt is no
  // station file, and "aB-xYz" holds a hyphen.
  const QStringList stale = {"CommandsParams.ini.aB3xYz", "QuarvelHelp.txt.000000",
                             "HelpModuleItem.ini.Qq9Zz1"};
  // Like the station's own names, but no temporary file of its writes.
  const QStringList kept = {"CommandsParams.ini.bak", "CommandsParams.ini.aB3xYz1",
                            "Notes.txt.aB3xYz", "CommandsParams.ini.aB-xYz"};
  for (const QString& name : stale + kept) dir.Write(name, "left over\r\n");

  StartedStation started(dir);
  QVERIFY(started.station.Start());
  // The stale files must not make the start fail.
  QVERIFY2(started.failure.isEmpty(), qPrintable(started.failure));

  for (const QString& name : stale) QVERIFY2(!dir.Exists(name), qPrintable(name));
  for (const QString& name : kept) QVERIFY2(dir.Exists(name), qPrintable(name));
}

void HostileFilesTest::StartupMessageReachesStandardErrorWhole() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  // A NUL and a terminal escape in the value the message quotes.
  QVERIFY(station_files::Put(dir, QStringLiteral("CommandsParams.ini"), Entry::kBytes,
                             SettingsWithLine(8, QByteArray("5\0after NUL\x1b[2J", 15))));
  QProcess program;
  StartStationProgram(program, dir);
  QVERIFY(program.waitForStarted());

  // The copy is written before the message box, which waits for a person: the test ends it.
  QByteArray err;
  // Standard error builds up across polls until the whole quoted line has arrived, for at most 30
  // seconds.
  QVERIFY(QTest::qWaitFor(
      [&] {
        err += program.readAllStandardError();
        return err.contains(" on line 8");
      },
      30000));
  program.kill();
  QVERIFY(program.waitForFinished());

  // The NUL and ESC appear escaped as \x00 and \x1b, and the raw bytes appear nowhere.
  QVERIFY2(err.contains("5\\x00after NUL\\x1b[2J\" on line 8"), err.constData());
  QVERIFY(!err.contains('\x1b') && !err.contains('\0'));
}

void HostileFilesTest::StationFolderMovedWhileRunningIsSaidSo() {
  StationDir dir;
  dir.WriteStation({{"A-1", "VOLT 1", "", ""}, {"B-2", "VOLT 2", "", ""}}, hash_916_);
  StartedStation started(dir);
  QVERIFY(started.station.Start());
  QuarvilTest& w = started.station.window();
  QCOMPARE(Control<TextBox>(w, "txtTestId")->text(), QStringLiteral("A-1"));
  // Appends X to A-1's first command, so moving to B-2 tries to store A-1 while the folder is
  // away.
  QTest::keyClick(Control<TextBox>(w, "txtCommand(0)"), Qt::Key_End);
  QTest::keyClicks(Control<TextBox>(w, "txtCommand(0)"), QStringLiteral("X"));
  // The absolute path of the folder itself, so the rename moves the whole station folder.
  const QString folder = QDir(dir.Path(QStringLiteral("."))).absolutePath();
  const QString moved = folder + QStringLiteral("-moved");
  QVERIFY(QDir().rename(folder, moved));

  // Selects A-1 directly first, so the Down key lands on B-2.
  Control<SortedListBox>(w, "lstTestIDs")
      ->setCurrentRow(Control<SortedListBox>(w, "lstTestIDs")->RowOf(QStringLiteral("A-1")));
  QTest::keyClick(Control<SortedListBox>(w, "lstTestIDs"),
                  Qt::Key_Down);  // the user's choice of B-2: A-1 is stored
  // The messages are copied before the folder moves back, so the check covers only what happened
  // while it was away.
  const QList<ScriptedDialogs::Shown> messages = started.station.dialogs.messages;
  QVERIFY(QDir().rename(moved, folder));

  QVERIFY(!messages.isEmpty());
  QVERIFY2(messages[0].text.contains(QStringLiteral("was moved or removed while the station ran")),
           qPrintable(messages[0].text));
  QVERIFY2(messages[0].text.contains(dir.Path(QStringLiteral("Commands.db"))),
           qPrintable(messages[0].text));
  // The failed store left the database as it was, without the appended X.
  QCOMPARE(dir.Records()[0].CommandDetail0, QStringLiteral("VOLT 1"));
}

void HostileFilesTest::KilledStationLeavesFolderFree() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  QProcess other;
  StartStationProgram(other, dir);
  QVERIFY(other.waitForStarted());
  // Polls until the other process holds the folder, so the kill happens while the lock is taken.
  QVERIFY(QTest::qWaitFor(
      [&dir] { return FolderLock::Take(dir.Root())->outcome() == FolderLock::Outcome::kBusy; },
      30000));

  other.kill();  // SIGKILL: nothing of the station's own runs any more
  QVERIFY(other.waitForFinished());

  // A clean start after SIGKILL shows the lock was freed by the process dying, since the station
  // ran no cleanup of its own.
  StartedStation started(dir);
  QVERIFY(started.station.Start());
  QVERIFY2(started.failure.isEmpty(), qPrintable(started.failure));
}

void HostileFilesTest::OversizeInstructionsShownInPartAndKeptWhole() {
  // A megabyte without a line break, with a character on either side of the cut.
  QString huge = QString(999'991, QLatin1Char('w'));
  huge += QStringLiteral("\u00e9nd of it");
  const CommandRecord big{"BIG", "VOLT 1", "OUTP ON", huge};
  const CommandRecord small{"SMALL", "VOLT 2", "OUTP OFF", QStringLiteral("Short")};
  StationDir dir;
  dir.WriteStation({big, small}, hash_916_);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();

  // Shown at start-up: the start, and a mark naming the whole length.
  const QString shown = Control<MultiLineTextBox>(w, "txtTestInstructions")->toPlainText();
  // The field shows the first 1000 characters and a mark, stays under 11000 characters, and is
  // read-only while cut.
  QVERIFY(shown.startsWith(huge.left(1000)));
  QVERIFY2(shown.contains(QStringLiteral("hold 1000000 characters")), qPrintable(shown.right(200)));
  QVERIFY(shown.size() < 11000);
  QVERIFY(Control<MultiLineTextBox>(w, "txtTestInstructions")->isReadOnly());

  // An edit to another field of that test stores that field alone.
  QTest::keyClick(Control<TextBox>(w, "txtCommand(0)"), Qt::Key_End);
  QTest::keyClicks(Control<TextBox>(w, "txtCommand(0)"), QStringLiteral("X"));
  // Leaving BIG stores its edited command. SMALL is selected directly, so the Up key brings the
  // user back to BIG.
  Control<SortedListBox>(w, "lstTestIDs")
      ->setCurrentRow(Control<SortedListBox>(w, "lstTestIDs")->RowOf(QStringLiteral("SMALL")));
  QTest::keyClick(Control<SortedListBox>(w, "lstTestIDs"),
                  Qt::Key_Up);  // the user's choice of BIG, by keyboard
  QCOMPARE(Control<TextBox>(w, "txtTestId")->text(), QStringLiteral("BIG"));
  // Returning to BIG shows the cut text again, not the whole megabyte.
  QVERIFY(Control<MultiLineTextBox>(w, "txtTestInstructions")->toPlainText().size() < 11000);
  QTest::keyClick(Control<SortedListBox>(w, "lstTestIDs"), Qt::Key_Down);
  QCOMPARE(Control<TextBox>(w, "txtTestId")->text(), QStringLiteral("SMALL"));
  // SMALL's short instructions are shown whole, so they stay editable.
  QVERIFY(!Control<MultiLineTextBox>(w, "txtTestInstructions")->isReadOnly());

  // Closing the window ends the session, so the records are read back from the folder's database.
  w.close();
  const QList<CommandRecord> stored = dir.Records();
  QCOMPARE(stored.size(), 2);
  // Comparing sizes first makes a failure report two lengths, and QVERIFY on == avoids printing a
  // megabyte of text.
  QCOMPARE(stored[0].Instructions.size(), huge.size());
  QVERIFY(stored[0].Instructions == huge);
  QCOMPARE(stored[0].CommandDetail0, QStringLiteral("VOLT 1X"));
  QCOMPARE(stored[1].Instructions, small.Instructions);
}

QTEST_MAIN(HostileFilesTest)
#include "test_hostile_files.moc"
