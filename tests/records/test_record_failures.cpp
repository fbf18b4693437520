// The record commands of the core when the test database fails them: locked by another program
// beyond the busy timeout, or read-only; and typed changes whose record another program has
// removed.

#include <QDir>
#include <QFile>
#include <QTest>
#include <optional>

#include "CoreStation.h"
#include "RecordTestHelpers.h"
#include "support/Backends.h"

using namespace records_test;

namespace {

// The fields of B once a case appends "AMPL 2" to its CommandDetail1. A failed command must leave
// the fields exactly like this, and the next successful move must store this as B.
const CommandRecord kTypedB{"B", "FREQ 1k", "AMPL 2", ""};
// Both record views get this wait before the lock is taken. A locked case then fails after 20 ms
// instead of blocking for the views' usual wait.
constexpr std::chrono::milliseconds kShortLockWait{20};

// Locked and WriteLocked both hold a HeldLock on the database and differ only in the flag passed
// to it (true for Locked). ReadOnly holds no lock and takes the write bits off the file instead.
enum class Failure { WriteLocked, Locked, ReadOnly };
// Run maps each command to a station action, and FailureOpening maps it to the opening of its
// failure message. AddNew types "N", an ID the store does not hold; FindExisting types "A", which
// it does.
enum class Command { SelectOther, AddNew, FindExisting, Delete };

}  // namespace

// These declarations let QTest::addColumn and QFETCH carry the two enums through the data rows.
Q_DECLARE_METATYPE(Failure)
Q_DECLARE_METATYPE(Command)

class RecordFailuresTest : public QObject {
  Q_OBJECT
 private slots:
  // initTestCase_data adds one global row per backend, so each test function runs once on each;
  // init switches to that row's backend before every function.
  void initTestCase_data();
  void init();
  void FailedCommandKeepsTypedChanges_data();
  void FailedCommandKeepsTypedChanges();
  void FailedAddLeavesNothingHalfDone_data();
  void FailedAddLeavesNothingHalfDone();
  void ChangesToTestRemovedByAnotherProgramAreReported_data();
  void ChangesToTestRemovedByAnotherProgramAreReported();
  void TextsTypedWithNoTestShownAreReported();
};

namespace {

// The station's record commands over kRecords with B shown, its database made to fail as asked.
class FailingStation {
 public:
  // Returns false only for ReadOnly, when write rights cannot really be withdrawn; the caller then
  // skips the case. The order matters: the file is made read-only before the station opens it, and
  // B is chosen before any lock is held, so only the command under test meets the failure.
  bool Start(Failure failure) {
    dir.WriteDatabase(kRecords);
    if (failure == Failure::ReadOnly) {
      // Only read bits stay, for owner and group.
      QFile::setPermissions(dir.Path("Commands.db"), QFile::ReadOwner | QFile::ReadGroup);
      // The probe must fail to open the file read-write. If it succeeds, this process could still
      // write, and a read-only case would prove nothing.
      rights.emplace();
      QFile probe(dir.Path("Commands.db"));
      if (!rights->Active() || probe.open(QIODevice::ReadWrite)) return false;
    }
    station.emplace(dir);
    station->Choose("B");
    if (failure != Failure::ReadOnly) {
      // The station gives up on the lock after a moment instead of the usual seconds: the
      // outcome is the same, and the case takes no time.
      Must(station->main.SetLockWait(kShortLockWait));
      Must(station->check.SetLockWait(kShortLockWait));
      // With a PostgreSQL library behind the folder, the lock is taken through the library's URI;
      // otherwise it is taken on the SQLite file itself.
      lock.emplace(dir.Library() != nullptr ? dir.Library()->Uri() : dir.Path("Commands.db"),
                   failure == Failure::Locked);
    }
    return true;
  }

  ScriptedDialogs& dialogs() { return station->dialogs; }

  // AddOrFindTest reads its ID from the dialogs, so the answer is queued with TypeNext before the
  // call.
  void Run(Command command) {
    switch (command) {
      case Command::SelectOther:
        station->Choose("A");
        break;
      case Command::AddNew:
        dialogs().TypeNext(QStringLiteral("N"));
        station->commands.AddOrFindTest();
        break;
      case Command::FindExisting:
        dialogs().TypeNext(QStringLiteral("A"));
        station->commands.AddOrFindTest();
        break;
      case Command::Delete:
        station->commands.DeleteTest();
        break;
    }
  }

  // The members are destroyed in reverse order: the lock goes first, then the station, then the
  // rights, then the folder.
  StationDir dir;
  std::optional<WithoutFileAdminRights> rights;
  std::optional<CoreStation> station;
  std::optional<HeldLock> lock;
};

// How the failure message of each command begins.
QString FailureOpening(Command command) {
  switch (command) {
    case Command::SelectOther:
      return QStringLiteral("Selecting test \"A\" failed.");
    case Command::AddNew:
    case Command::FindExisting:
      return QStringLiteral("Add/Find failed.");
    case Command::Delete:
      return QStringLiteral("Delete failed.");
  }
  return {};
}

// How a failure message names the test database.
QString StoreName(const StationDir& dir) {
  // For a library, only the server text up to the word "port" is checked, not the port number that
  // follows.
  if (dir.Library() == nullptr) return dir.Path("Commands.db");
  return QStringLiteral("on server 127.0.0.1, port");
}

// On PostgreSQL every failure here surfaces as a lock timeout. Read-only cases never reach it,
// because those cases are skipped there.
QString EngineMessage(Failure failure) {
  if (test_backend::Current() == Backend::Postgres) {
    return QStringLiteral("canceling statement due to lock timeout");
  }
  return failure == Failure::ReadOnly ? QStringLiteral("attempt to write a readonly database")
                                      : QStringLiteral("database is locked");
}

}  // namespace

void RecordFailuresTest::initTestCase_data() { test_backend::AddRows(); }

void RecordFailuresTest::init() { SELECT_ROW_BACKEND(); }

// "questions" counts the dialogs a command shows before its failure message: one for add and
// delete, none for select and find. Read-only runs only with select and delete.
void RecordFailuresTest::FailedCommandKeepsTypedChanges_data() {
  QTest::addColumn<Failure>("failure");
  QTest::addColumn<Command>("command");
  QTest::addColumn<int>("questions");

  QTest::newRow("select, write-locked") << Failure::WriteLocked << Command::SelectOther << 0;
  QTest::newRow("select, locked") << Failure::Locked << Command::SelectOther << 0;
  QTest::newRow("add, write-locked") << Failure::WriteLocked << Command::AddNew << 1;
  QTest::newRow("find, write-locked") << Failure::WriteLocked << Command::FindExisting << 0;
  QTest::newRow("delete, write-locked") << Failure::WriteLocked << Command::Delete << 1;
  QTest::newRow("select, read-only") << Failure::ReadOnly << Command::SelectOther << 0;
  QTest::newRow("delete, read-only") << Failure::ReadOnly << Command::Delete << 1;
}

void RecordFailuresTest::FailedCommandKeepsTypedChanges() {
  QFETCH(Failure, failure);
  QFETCH(Command, command);
  QFETCH(int, questions);

  if (failure == Failure::ReadOnly && test_backend::Current() == Backend::Postgres) {
    QSKIP("a case of a read-only file; a library's rights are the server's to give");
  }
  FailingStation station;
  if (!station.Start(failure)) QSKIP("this process cannot be kept from writing a read-only file");
  TypedFields& fields = station.station->fields;
  // The appended text makes the fields equal kTypedB, a change not yet stored.
  fields.texts.CommandDetail1 += QStringLiteral("AMPL 2");

  station.Run(command);

  // The questions come first, and the failure message is the last dialog.
  QCOMPARE(station.dialogs().messages.size(), questions + 1);
  const QString message = station.dialogs().messages.back().text;
  QVERIFY2(message.startsWith(FailureOpening(command)), qPrintable(message));
  QVERIFY2(message.contains(EngineMessage(failure)), qPrintable(message));
  QVERIFY2(message.contains(StoreName(station.dir)), qPrintable(message));
  QCOMPARE(fields.texts, kTypedB);
  // The list still holds exactly A, B and C.
  QCOMPARE(Sorted(station.station->list.items), (QStringList{"A", "B", "C"}));
  // The list marks the test the fields still show.
  QCOMPARE(station.station->list.selected, std::optional<QString>("B"));

  // The lock is released before the store is read back. For ReadOnly the reset does nothing, since
  // no lock was taken.
  station.lock.reset();
  QCOMPARE(station.dir.Records(), kRecords);
  // The file stays read-only, so no later move could store the change either.
  if (failure == Failure::ReadOnly) return;
  // The typed changes are still pending: the next move stores them.
  station.station->Choose("A");
  // B keeps its place after C and A, now holding the typed texts.
  QCOMPARE(station.dir.Records(), (QList<CommandRecord>{kC, kA, kTypedB}));
  QCOMPARE(fields.texts, kA);
}

void RecordFailuresTest::FailedAddLeavesNothingHalfDone_data() {
  QTest::addColumn<Failure>("failure");

  QTest::newRow("write-locked") << Failure::WriteLocked;
  QTest::newRow("locked") << Failure::Locked;
  QTest::newRow("read-only") << Failure::ReadOnly;
}

// Nothing is typed here, so the fields must still show B as stored.
void RecordFailuresTest::FailedAddLeavesNothingHalfDone() {
  QFETCH(Failure, failure);

  if (failure == Failure::ReadOnly && test_backend::Current() == Backend::Postgres) {
    QSKIP("a case of a read-only file; a library's rights are the server's to give");
  }
  FailingStation station;
  if (!station.Start(failure)) QSKIP("this process cannot be kept from writing a read-only file");
  CoreStation& core = *station.station;

  station.Run(Command::AddNew);

  const QString message = station.dialogs().messages.back().text;
  QVERIFY2(message.startsWith(FailureOpening(Command::AddNew)), qPrintable(message));
  QVERIFY2(message.contains(EngineMessage(failure)), qPrintable(message));
  QCOMPARE(core.fields.texts, kB);
  QCOMPARE(Sorted(core.list.items), (QStringList{"A", "B", "C"}));

  // The failed add is given up, not left pending for the next move to store.
  station.lock.reset();
  core.Choose("A");
  // Moving to A after the failure stores no half-made N: the store still holds exactly kRecords.
  QCOMPARE(core.fields.texts, kA);
  QCOMPARE(station.dir.Records(), kRecords);
  if (failure == Failure::ReadOnly) return;
  const qsizetype shown_before = station.dialogs().messages.size();
  station.Run(Command::AddNew);
  // With the lock gone, the same add succeeds and shows only its ID question, no failure message.
  QCOMPARE(station.dialogs().messages.size(), shown_before + 1);  // the question only
  // The new test is appended after the existing records with its ID alone.
  QCOMPARE(station.dir.Records(), (QList<CommandRecord>{kC, kA, kB, OnlyId("N")}));
  QCOMPARE(Sorted(core.list.items), (QStringList{"A", "B", "C", "N"}));
}

void RecordFailuresTest::ChangesToTestRemovedByAnotherProgramAreReported_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QList<CommandRecord>>("remaining");

  // The answer goes to the question asked when the move finds B gone. Only "yes" adds B back with
  // both texts typed since it was shown.
  QTest::newRow("not added again") << int(kResultNo) << QList<CommandRecord>{kC, kA};
  QTest::newRow("added again with the typed texts")
      << int(kResultYes) << QList<CommandRecord>{kC, kA, {"B", "FREQ 1k", "AMPL 2", "50 ohm"}};
}

// The shown record B is deleted behind the station's back. Moving to A must then report B's
// unstored changes instead of silently dropping them.
void RecordFailuresTest::ChangesToTestRemovedByAnotherProgramAreReported() {
  QFETCH(int, answer);
  QFETCH(QList<CommandRecord>, remaining);
  StationDir dir;
  dir.WriteDatabase(kRecords);
  CoreStation station(dir);
  station.Choose("B");
  station.fields.texts.CommandDetail1 += QStringLiteral("AMPL 2");
  station.fields.texts.Instructions += QStringLiteral("50 ohm");
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'B'"));
  station.dialogs.AnswerNext(answer);

  station.Choose("A");

  QCOMPARE(station.fields.texts, kA);
  QCOMPARE(dir.Records(), remaining);
  QCOMPARE(station.dialogs.messages.size(), 1);
  const QString message = station.dialogs.messages.front().text;
  QCOMPARE(station.dialogs.messages.front().buttons, MessageButtons::YesNo);
  QVERIFY2(message.endsWith(QStringLiteral("Add test \"B\" again, as a new test holding the texts "
                                           "you typed?")),
           qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("test \"B\" were not stored")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("Command Line 2: AMPL 2")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("Test Instructions: 50 ohm")), qPrintable(message));
  QVERIFY2(!message.contains(QStringLiteral("Command Line 1")), qPrintable(message));
}

// With an empty table, no test is shown when text is typed. The add stores only the new ID, and a
// second message reports the orphaned text.
void RecordFailuresTest::TextsTypedWithNoTestShownAreReported() {
  StationDir dir;
  dir.WriteDatabase({});
  CoreStation station(dir);
  station.fields.texts.CommandDetail0 += QStringLiteral("*IDN?");
  station.dialogs.TypeNext(QStringLiteral("N"));

  station.commands.AddOrFindTest();

  QCOMPARE(dir.Records(), QList<CommandRecord>{OnlyId("N")});
  QCOMPARE(station.fields.texts, OnlyId("N"));
  QCOMPARE(station.dialogs.messages.size(), 2);
  const QString message = station.dialogs.messages.back().text;
  QVERIFY2(message.contains(QStringLiteral("no test was shown")), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("Command Line 1: *IDN?")), qPrintable(message));
}

QTEST_GUILESS_MAIN(RecordFailuresTest)
#include "test_record_failures.moc"
