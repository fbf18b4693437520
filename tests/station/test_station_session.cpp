/*
 * Tests StationSession's start-up and settings saves against a temporary station folder that
 * StationDir builds, with every message box answered and recorded by ScriptedDialogs. Each case
 * writes the station's files, makes a Session, calls Start, and then checks the result, the files'
 * bytes through station_files::Snapshot, the access mode and any messages shown. A refused start
 * must leave each file byte for byte as it was. Saves are tested only after a successful Start,
 * because the Set calls change the settings that the session shows.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "StationFiles.h"
#include "core/common/FolderLock.h"
#include "core/settings/PasswordHash.h"
#include "core/station/StationSession.h"
#include "help/FileSizeLimit.h"
#include "support/ProcessFigures.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"

using station_files::Entry;

// These declarations let QTest data columns and QFETCH hold an Entry and an AccessMode.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(AccessMode)

// The station's start-up and its settings saves, on the session alone: the files of a
// temporary station folder, the user's answers scripted.
class StationSessionTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void StartRefusesFile_data();
  void StartRefusesFile();
  void SettingsFileUpToItsLimitIsRead();
  void FolderWithoutStationSaysHowToMakeOne();
  void StartReadsTheStationsFiles();
  void TwoStationFoldersInOneProcess();
  void FailingStartStepHoldsNoFolder();
  void ClearPasswordIsWrittenAsItsHash();
  void StartModeComesFromTheMarkBesideTheHash_data();
  void StartModeComesFromTheMarkBesideTheHash();
  void ClearPasswordThatCannotBeRewrittenIsReported();
  void SecondSessionInFolderEndsChangingNothing();
  void LockFileLeftBehindNeverBlocks();
  void SaveWritesWhatIsShown();
  void FailedSaveNamesTheFileAndKeepsIt();

 private:
  // Computed once in initTestCase and shared by every case whose station stores a hash of "916".
  QString hash_916_;
};

namespace {

// Two records whose natural order (PSU-01 first) differs from their order by ID (DMM-01 first), so
// a test can tell the two apart. The second record has empty instructions.
const QList<CommandRecord> kTests = {{"PSU-01", "VOLT 5", "OUTP ON", "Check the fuse"},
                                     {"DMM-01", "*RST", "CONF:VOLT", ""}};
const QString kSettings = QStringLiteral("CommandsParams.ini");

QByteArray SettingsWithLine(int line_number, const QByteArray& line) {
  QList<QByteArray> lines = {"0", "1", "2", "5", "6", "7", "", "0"};
  lines[line_number - 1] = line;
  return lines.join("\r\n") + "\r\n";
}

// A station whose database was made before the change history existed, which the start-up
// would give its history: so a refused start that wrote to the database would show in its bytes.
void WriteStationBeforeHistory(const StationDir& dir, const QString& password_line) {
  dir.WriteStation(kTests, password_line);
  // With this table gone, a successful start-up would create it again, so the table's absence is
  // what the snapshot comparisons see.
  dir.ExecuteSql(QStringLiteral("DROP TABLE CommandsHistory"));
}

// A session as the station makes one, with the IDs its start-up listed; what it tells the user
// shows as a message box, as in the station.
struct Session {
  // Both connections are made before any Start, so no signal is missed. The session is declared
  // after dialogs, so it is destroyed first, and its lambdas stop firing before dialogs goes away.
  explicit Session(const StationFolder& folder) : session{folder} {
    QObject::connect(&session, &StationSession::RecordStoreOpened,
                     [this](const QStringList& ids) { listed = ids; });
    QObject::connect(
        &session, &StationSession::Told, [this](const QString& message, const QString& title) {
          // Tests count dialogs.messages to see whether the session told the user anything on its
          // own.
          dialogs.MessageBox(message, title, MessageButtons::Ok, MessageIcon::Exclamation);
        });
  }
  ScriptedDialogs dialogs;
  StationSession session;
  QStringList listed;
};

}  // namespace

void StationSessionTest::initTestCase() {
  hash_916_ = password_hash::Hash(QStringLiteral("916")).Value();
}

// Each row gives a file name, how the entry is placed, the bytes it holds, and a fragment that the
// start error must contain.
void StationSessionTest::StartRefusesFile_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<Entry>("entry");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("problem");

  const QString location = QStringLiteral("CommandsPos.ini");
  const QString database = QStringLiteral("Commands.db");
  QTest::newRow("settings: missing")
      << kSettings << Entry::kMissing << QByteArray() << "was not found";
  QTest::newRow("settings: link to /dev/zero") << kSettings << Entry::kLinkToDevZero << QByteArray()
                                               << "is not a regular file: it is a character device";
  QTest::newRow("settings: FIFO") << kSettings << Entry::kFifo << QByteArray()
                                  << "is not a regular file: it is a FIFO";
  QTest::newRow("settings: folder")
      << kSettings << Entry::kFolder << QByteArray() << "is not a regular file: it is a folder";
  // The settings file is refused by size before its content matters. Its limit is 4096 bytes,
  // while the location file's limit is 8192.
  QTest::newRow("settings: 1 GB") << kSettings << Entry::kSparseGigabyte << SettingsWithLine(7, "")
                                  << "is larger than 4096 bytes";
  // Seven lines, one fewer than the eight that the start-up needs.
  QTest::newRow("settings: 7 lines")
      << kSettings << Entry::kBytes << QByteArray("0\r\n1\r\n2\r\n5\r\n6\r\n7\r\n\r\n")
      << "holds 7 lines";
  QTest::newRow("settings: card flag 5")
      << kSettings << Entry::kBytes << SettingsWithLine(8, "5") << "on line 8";
  // The quoted value is cut and ends with an ellipsis and its full length, which keeps the error
  // under the 1000 characters checked in StartRefusesFile.
  QTest::newRow("settings: 3000 characters on line 8")
      << kSettings << Entry::kBytes << SettingsWithLine(8, QByteArray(3000, '7'))
      << QString(QStringLiteral("\u2026 [cut: 3000 characters in all]\" on line 8"));
  QTest::newRow("location: link to /dev/zero") << location << Entry::kLinkToDevZero << QByteArray()
                                               << "is not a regular file: it is a character device";
  QTest::newRow("location: FIFO") << location << Entry::kFifo << QByteArray()
                                  << "is not a regular file: it is a FIFO";
  QTest::newRow("location: 1 GB") << location << Entry::kSparseGigabyte
                                  << QByteArray("Commands.db\r\n") << "is larger than 8192 bytes";
  // At 5002 bytes the file is within its 8192-byte limit, so the refusal comes from the
  // 4096-character limit on a location.
  QTest::newRow("location: 5000 characters")
      << location << Entry::kBytes << QByteArray(5000, 'L') + "\r\n"
      << "a location has at most 4096 characters";
  QTest::newRow("database: a folder")
      << database << Entry::kFolder << QByteArray() << "is not a regular file: it is a folder";
  QTest::newRow("database: a FIFO")
      << database << Entry::kFifo << QByteArray() << "is not a regular file: it is a FIFO";
  QTest::newRow("database: link to /dev/zero") << database << Entry::kLinkToDevZero << QByteArray()
                                               << "is not a regular file: it is a character device";

  const QByteArray valid = password_hash::Hash(QStringLiteral("916")).Value().toLatin1();
  // costs is the prefix of the valid hash up to and including the "$" after "p=", of the form
  // "$argon2id$v=19$m=…,t=…,p=…$". tail is the rest of the hash, so each row below changes exactly
  // one part of a hash that is otherwise valid.
  const QByteArray costs = valid.left(valid.indexOf("$", valid.indexOf("p=")) + 1);
  const QByteArray tail = valid.mid(costs.size());
  const QString malformed = QStringLiteral("starts like a password hash");
  // In each of these rows the line looks like a hash but is not a valid one. It must be refused
  // rather than taken as a clear password.
  QTest::newRow("line 7: hash cut short")
      << kSettings << Entry::kBytes << SettingsWithLine(7, valid.left(valid.size() - 10))
      << malformed;
  QTest::newRow("line 7: bad base64")
      << kSettings << Entry::kBytes << SettingsWithLine(7, costs + "!!!!" + tail) << malformed;
  QTest::newRow("line 7: trailing blank")
      << kSettings << Entry::kBytes << SettingsWithLine(7, valid + " ") << malformed;
  QTest::newRow("line 7: argon2i")
      << kSettings << Entry::kBytes << SettingsWithLine(7, "$argon2i$v=19$m=65536,t=2,p=1$" + tail)
      << malformed;
  // Well-formed, but m=4194304 KiB (4 GiB) is over the station's cost limit, so it is refused with
  // the costs quoted.
  QTest::newRow("line 7: 4 GB of memory")
      << kSettings << Entry::kBytes
      << SettingsWithLine(7, "$argon2id$v=19$m=4194304,t=2,p=1$" + tail)
      << "(m=4194304, t=2, p=1) are beyond what the station accepts";
  QTest::newRow("line 7: four million passes")
      << kSettings << Entry::kBytes
      << SettingsWithLine(7, "$argon2id$v=19$m=65536,t=4000000,p=1$" + tail)
      << "(m=65536, t=4000000, p=1) are beyond";
}

void StationSessionTest::StartRefusesFile() {
  QFETCH(QString, name);
  QFETCH(Entry, entry);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, problem);
  StationDir dir;
  WriteStationBeforeHistory(dir, hash_916_);
  QVERIFY(station_files::Put(dir, name, entry, bytes));
  const auto before = station_files::Snapshot(dir);
  // Peak memory is taken before the start, so the check after it can show that a sparse 1 GB file
  // was never read whole.
  const long memory_before = process_figures::PeakMemoryKb();

  Session started(dir.Folder());
  const Result<void> start = started.session.Start();

  QVERIFY(!start);
  QVERIFY2(start.Error().contains(problem), qPrintable(start.Error()));
  QVERIFY2(start.Error().contains(dir.Path(name)), qPrintable(start.Error()));
  // The length bound makes sure that a huge line is quoted cut short, not pasted whole.
  QVERIFY2(start.Error().size() < 1000, qPrintable(start.Error()));
  // A refused start returns its error and shows nothing itself.
  QVERIFY(started.dialogs.messages.isEmpty());
  // No byte changed, so the dropped history table was not recreated.
  QCOMPARE(station_files::Snapshot(dir), before);
  // Nothing near the file's size was read.
  QVERIFY(process_figures::PeakMemoryKb() - memory_before < 256 * 1024);
}

void StationSessionTest::SettingsFileUpToItsLimitIsRead() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  QByteArray bytes = SettingsWithLine(7, hash_916_.toLatin1());
  // The padding brings the file to exactly 4096 bytes (4096 − size − 2 'x' characters, plus CRLF),
  // which shows that the limit includes its own value.
  bytes += QByteArray(4096 - bytes.size() - 2, 'x') + "\r\n";  // lines after the eighth: ignored
  QCOMPARE(bytes.size(), 4096);
  dir.Write(kSettings, bytes);
  Session started(dir.Folder());
  const Result<void> start = started.session.Start();
  QVERIFY2(start, qPrintable(start.Error()));
  // With no mark line, the stored hash is checked against the start password, and "916" gives
  // Programmer mode.
  QCOMPARE(started.session.Access().View().mode, AccessMode::Programmer);
}

void StationSessionTest::FolderWithoutStationSaysHowToMakeOne() {
  StationDir dir;
  const QString folder = dir.Root();
  Session started(dir.Folder());
  const Result<void> start = started.session.Start();
  QVERIFY(!start);
  QVERIFY2(start.Error().startsWith(QStringLiteral("The file %1 was not found.")
                                        .arg(dir.Path(QStringLiteral("CommandsPos.ini")))),
           qPrintable(start.Error()));
  QVERIFY2(start.Error().contains(QStringLiteral("There is no station in the folder %1. To "
                                                 "make one there, run \"quarvel-test-setup %1\"")
                                      .arg(folder)),
           qPrintable(start.Error()));
  // Not even the lock file is created in a folder without a station.
  QCOMPARE(station_files::Snapshot(dir), (QMap<QString, QByteArray>{}));
}

void StationSessionTest::StartReadsTheStationsFiles() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  // The lines are three board indexes, three primary addresses, the hash and the card flag. The
  // values "" and "x" are kept as they were read.
  dir.WriteSettings({"3", "", "x", "4", "15", "7", hash_916_, "1"});
  Session started(dir.Folder());
  QVERIFY(started.session.Start());
  started.listed.sort();
  QCOMPARE(started.listed, (QStringList{"DMM-01", "PSU-01"}));
  const StationSettings& shown = started.session.Shown();
  QCOMPARE(shown.board_index, (std::array<QString, 3>{"3", "", "x"}));
  QCOMPARE(shown.primary_address, (std::array<QString, 3>{"4", "15", "7"}));
  QVERIFY(shown.card_installed);
  QVERIFY(started.session.Access().Effective().Matches(QStringLiteral("916")));
  // The main view shows the first test in natural order.
  QCOMPARE(started.session.datCommands().Current()->CmdID, QStringLiteral("PSU-01"));
  // The lock file exists while the started session lives.
  QVERIFY(dir.Exists(QString::fromLatin1(FolderLock::kFileName)));
  QVERIFY(started.dialogs.messages.isEmpty());
}

void StationSessionTest::TwoStationFoldersInOneProcess() {
  StationDir bench_1;
  bench_1.WriteStation({kTests[0]}, hash_916_);
  StationDir bench_2;
  bench_2.WriteStation({kTests[1]}, hash_916_);
  bench_2.WriteSettings({"3", "4", "5", "8", "9", "10", hash_916_, "1"});
  // The working directory is neither station's: each session works on the folder it was given.
  Session one(bench_1.Folder());
  Session two(bench_2.Folder());
  QVERIFY(one.session.Start());
  QVERIFY(two.session.Start());
  QCOMPARE(one.listed, QStringList{"PSU-01"});
  QCOMPARE(two.listed, QStringList{"DMM-01"});
  QCOMPARE(two.session.Shown().board_index, (std::array<QString, 3>{"3", "4", "5"}));

  one.session.SetBoardIndex(0, QStringLiteral("9"));
  QVERIFY(one.session.SaveSettings());
  QCOMPARE(bench_1.Read(kSettings).left(3), QByteArray("9\r\n"));
  QCOMPARE(bench_2.Read(kSettings).left(3), QByteArray("3\r\n"));
  // and nothing of a station's goes to the working directory.
  for (const QString& name :
       {kSettings, QStringLiteral("CommandsPos.ini"), QString::fromLatin1(FolderLock::kFileName)}) {
    QVERIFY2(!QFileInfo::exists(QDir::current().filePath(name)), qPrintable(name));
  }
}

void StationSessionTest::FailingStartStepHoldsNoFolder() {
  StationDir dir;
  WriteStationBeforeHistory(dir, QStringLiteral("916"));
  const auto before = station_files::Snapshot(dir);
  Session started(dir.Folder());
  // The added step fails after the files have been read. Its Fault text comes back unchanged as
  // the start's error.
  started.session.AddStartStep([] { return Result<void>(Fault{QStringLiteral("No board.")}); });
  const Result<void> start = started.session.Start();
  QCOMPARE(start.Error(), QStringLiteral("No board."));
  // Neither the change history added nor the clear password written as its hash: a refused start
  // writes nothing.
  QCOMPARE(station_files::Snapshot(dir), before);
}

void StationSessionTest::ClearPasswordIsWrittenAsItsHash() {
  StationDir dir;
  dir.WriteStation(kTests, QStringLiteral("916"));
  Session started(dir.Folder());
  QVERIFY(started.session.Start());
  const QStringList lines = QString::fromLatin1(dir.Read(kSettings)).split(QStringLiteral("\r\n"));
  QVERIFY(password_hash::IsHash(lines[6]));
  QVERIFY(password_hash::Verify(lines[6], QStringLiteral("916")));
  QCOMPARE(lines.mid(0, 6), (QStringList{"0", "1", "2", "5", "6", "7"}));
  QCOMPARE(started.session.Access().View().mode, AccessMode::Programmer);
}

void StationSessionTest::StartModeComesFromTheMarkBesideTheHash_data() {
  QTest::addColumn<QString>("password");   // whose hash line 7 holds
  QTest::addColumn<QString>("mark");       // line 9: "start", "other", or empty for none
  QTest::addColumn<QString>("marked_as");  // the hash the mark was made for: "own" or another
  QTest::addColumn<AccessMode>("mode");
  QTest::addColumn<QString>("mark_after");  // line 9 once the station has started
  QTest::newRow("start password, marked") << "916"
                                          << "start"
                                          << "own" << AccessMode::Programmer << "start";
  QTest::newRow("other password, marked") << "mandolin"
                                          << "other"
                                          << "own" << AccessMode::Operator << "other";
  // The mark is believed without a check: a hash that is not of "916" yet marked so opens in
  // Programmer mode, which shows that the start-up checked no hash.
  QTest::newRow("marked as the start password, unchecked")
      << "mandolin"
      << "start"
      << "own" << AccessMode::Programmer << "start";
  // No mark: the hash is checked once, matches "916", and is written back with a "start" mark.
  QTest::newRow("older station's hash of the start password")
      << "916"
      << ""
      << "own" << AccessMode::Programmer << "start";
  // No mark and a hash of another password: Operator mode, and an "other" mark is written.
  QTest::newRow("older station's hash of another password")
      << "mandolin"
      << ""
      << "own" << AccessMode::Operator << "other";
  // The mark was made from a second hash of the same password, so its digest does not match the
  // stored hash. It counts as no mark: the stored hash is checked, found not to be of "916", and
  // marked "other".
  QTest::newRow("mark left beside another hash") << "mandolin"
                                                 << "start"
                                                 << "another" << AccessMode::Operator << "other";
}

// Whether the stored hash is of the start password comes from the mark the station writes beside
// it; a hash without a valid mark is checked once and written back with one. Lines 1-8 stay as a
// station that knows nothing of the mark reads them.
void StationSessionTest::StartModeComesFromTheMarkBesideTheHash() {
  QFETCH(QString, password);
  QFETCH(QString, mark);
  QFETCH(QString, marked_as);
  QFETCH(AccessMode, mode);
  QFETCH(QString, mark_after);
  const QString hash = password_hash::Hash(password).Value();
  const QString marked_hash =
      marked_as == QLatin1String("own") ? hash : password_hash::Hash(password).Value();
  // A mark line is its kind, "-password ", and the hex SHA-256 of the hash text's UTF-8, for
  // example "start-password " followed by 64 hex digits.
  const auto mark_line = [](const QString& kind, const QString& of) {
    return kind + QStringLiteral("-password ") +
           QString::fromLatin1(
               QCryptographicHash::hash(of.toUtf8(), QCryptographicHash::Sha256).toHex());
  };
  QStringList lines = {"0", "1", "2", "5", "6", "7", hash, "1"};
  // With an empty mark the file has only the eight lines of an older station.
  if (!mark.isEmpty()) lines << mark_line(mark, marked_hash);
  StationDir dir;
  dir.WriteStation(kTests, hash);
  dir.Write(kSettings, lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");

  Session started(dir.Folder());
  QVERIFY(started.session.Start());

  QCOMPARE(started.session.Access().View().mode, mode);
  const QStringList after =
      QString::fromLatin1(dir.Read(kSettings)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  // The first eight lines are unchanged, the ninth is the mark for the stored hash, and there is
  // no tenth.
  QCOMPARE(after.mid(0, 8), lines.mid(0, 8));
  QCOMPARE(after.value(8), mark_line(mark_after, hash));
  QCOMPARE(after.size(), 9);
  QVERIFY(started.dialogs.messages.isEmpty());
}

void StationSessionTest::ClearPasswordThatCannotBeRewrittenIsReported() {
  StationDir dir;
  dir.WriteStation(kTests, QStringLiteral("916"));
  const QByteArray before = dir.Read(kSettings);
  // The warning about the clear password must be logged; if it is not, QTest fails the case.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("in the clear")));
  Session started(dir.Folder());
  {
    // full_disk is scoped to Start alone, so the later reads of the file run without it.
    const FileSizeLimit full_disk(20);
    // The start succeeds even though the hash could not be written back.
    QVERIFY(started.session.Start());
  }
  QCOMPARE(started.dialogs.messages.size(), 1);
  const QString message = started.dialogs.messages[0].text;
  QVERIFY2(message.contains(dir.Path(kSettings)), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("still holds the Programmer password in the clear")),
           qPrintable(message));
  // The rewrite failed as a whole: the file is still as it was, clear password included.
  QCOMPARE(dir.Read(kSettings), before);
  // The station goes on, guarded by that password.
  QCOMPARE(started.session.Access().View().mode, AccessMode::Programmer);
  QCOMPARE(started.session.datCommands().Current()->CmdID, QStringLiteral("PSU-01"));
}

void StationSessionTest::SecondSessionInFolderEndsChangingNothing() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  Session first(dir.Folder());
  QVERIFY(first.session.Start());
  const auto before = station_files::Snapshot(dir);

  Session second(dir.Folder());
  // The second session finds the folder held by the first, which is still alive.
  const Result<void> start = second.session.Start();

  QVERIFY(!start);
  QVERIFY2(start.Error().startsWith(
               QStringLiteral("A station is already running in the folder %1.").arg(dir.Root())),
           qPrintable(start.Error()));
  QCOMPARE(station_files::Snapshot(dir), before);
  // The first station goes on as it was.
  QVERIFY(first.session.SaveSettings());
}

void StationSessionTest::LockFileLeftBehindNeverBlocks() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  // A lock file with unrelated contents stands for one that a run which ended left behind.
  dir.Write(QString::fromLatin1(FolderLock::kFileName), "left by some earlier run");
  // The second pass starts after the first session has been destroyed, so it also meets whatever
  // the first left in the folder.
  for (int run = 0; run < 2; ++run) {
    Session started(dir.Folder());
    const Result<void> start = started.session.Start();
    QVERIFY2(start, qPrintable(start.Error()));
  }
}

void StationSessionTest::SaveWritesWhatIsShown() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  Session started(dir.Folder());
  QVERIFY(started.session.Start());
  started.session.SetBoardIndex(1, QStringLiteral("4"));
  started.session.SetPrimaryAddress(2, QStringLiteral("9"));
  started.session.SetCardInstalled(true);
  QVERIFY(started.session.SaveSettings());
  const QByteArray mark =
      "start-password " +
      QCryptographicHash::hash(hash_916_.toUtf8(), QCryptographicHash::Sha256).toHex();
  // The defaults 0,1,2,5,6,7 become 0,4,2,5,6,9, followed by the hash, card flag "1" and the start
  // mark.
  QCOMPARE(dir.Read(kSettings),
           "0\r\n4\r\n2\r\n5\r\n6\r\n9\r\n" + hash_916_.toLatin1() + "\r\n1\r\n" + mark + "\r\n");
}

void StationSessionTest::FailedSaveNamesTheFileAndKeepsIt() {
  StationDir dir;
  dir.WriteStation(kTests, hash_916_);
  Session started(dir.Folder());
  QVERIFY(started.session.Start());
  const QByteArray before = dir.Read(kSettings);
  started.session.SetCardInstalled(true);
  Result<void> saved;
  {
    const FileSizeLimit full_disk(20);
    // The save fails under the size limit, and the file keeps its old bytes.
    saved = started.session.SaveSettings();
  }
  QVERIFY(!saved);
  QCOMPARE(dir.Read(kSettings), before);
  QVERIFY2(saved.Error().contains(dir.Path(kSettings)), qPrintable(saved.Error()));
  // The caller tells the user, once: the session shows nothing of its own.
  QVERIFY(started.dialogs.messages.isEmpty());
}

// This runs with a QCoreApplication; no GUI is needed because every dialog is scripted.
QTEST_GUILESS_MAIN(StationSessionTest)
#include "test_station_session.moc"
