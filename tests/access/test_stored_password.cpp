#include <QRegularExpression>
#include <QTest>

#include "AccessActions.h"
#include "core/settings/PasswordHash.h"
#include "core/settings/StoredPassword.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/ScopedHashCosts.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"

using namespace access_actions;

class StoredPasswordTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void SettingsLineForms_data();
  void SettingsLineForms();
  void StartMode_data();
  void StartMode();
  void LegacyLineBecomesHashAtStart_data();
  void LegacyLineBecomesHashAtStart();
  void EntryMustMatchExactly_data();
  void EntryMustMatchExactly();
  void ClearLineThatCannotBeHashedStopsTheStart();

 private:
  // Filled by initTestCase, which QtTest runs before any test or _data function. An empty field
  // here would make the rows silently test the wrong lines.
  QString hash_916_;
  QString hash_mandolin_;
  QString hash_blanks_;
};

void StoredPasswordTest::initTestCase() {
  hash_916_ = password_hash::Hash(QStringLiteral("916")).Value();
  hash_mandolin_ = password_hash::Hash(QStringLiteral("Mandolin")).Value();
  hash_blanks_ = password_hash::Hash(QStringLiteral(" Man dolin ")).Value();
}

void StoredPasswordTest::SettingsLineForms_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<bool>("kept");  // written back as read
  QTest::addColumn<QString>("password");

  // Only a hash or an empty line is written back as read. A line starting with a dollar sign is
  // still clear text, so a leading $ alone does not make a line count as a hash.
  QTest::newRow("empty: no password") << QString() << true << QString();
  QTest::newRow("hash") << hash_mandolin_ << true << QStringLiteral("Mandolin");
  QTest::newRow("clear") << QStringLiteral("mandolin") << false << QStringLiteral("mandolin");
  QTest::newRow("clear with blanks")
      << QStringLiteral(" 9 1 6 ") << false << QStringLiteral(" 9 1 6 ");
  QTest::newRow("clear, a dollar sign first")
      << QStringLiteral("$ecret") << false << QStringLiteral("$ecret");
}

void StoredPasswordTest::SettingsLineForms() {
  QFETCH(QString, line);
  QFETCH(bool, kept);
  QFETCH(QString, password);
  // was_clear is the opposite of kept. For a clear line, SettingsLine() gives a fresh hash that
  // differs from the input, yet Matches still accepts the original text.
  const Result<StoredPasswordLine> read = StoredPassword::FromSettingsLine(line);
  QVERIFY_OK(read);
  QCOMPARE(read->was_clear, !kept);
  const StoredPassword& stored = read->password;
  QCOMPARE(stored.IsEmpty(), password.isEmpty());
  QCOMPARE(stored.SettingsLine() == line, kept);
  if (!kept) QVERIFY(password_hash::IsHash(stored.SettingsLine()));
  QVERIFY(stored.Matches(password));
}

void StoredPasswordTest::StartMode_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("caption");
  const QString programmer = QStringLiteral("Programmer");
  const QString operator_mode = QStringLiteral("Operator");
  // The station opens in Programmer mode only when the password is exactly 916, whether stored
  // hashed or clear. With "916 ", "9160" or no password it opens in Operator mode.
  QTest::newRow("hash of 916") << hash_916_ << programmer;
  QTest::newRow("hash of another password") << hash_mandolin_ << operator_mode;
  QTest::newRow("clear 916") << QStringLiteral("916") << programmer;
  QTest::newRow("clear 916 with a trailing blank") << QStringLiteral("916 ") << operator_mode;
  QTest::newRow("clear 9160") << QStringLiteral("9160") << operator_mode;
  QTest::newRow("no password") << QString() << operator_mode;
}

void StoredPasswordTest::StartMode() {
  QFETCH(QString, line);
  StationDir dir;
  dir.WriteStation({}, line);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QTEST(Control<QPushButton>(station.window(), "cmdOperatorProgrammer")->text(), "caption");
  // A hash or an empty line is left as it is; a clear line is written back as its hash at once.
  const QString written = SettingsLines(dir).value(6);
  if (password_hash::IsHash(line) || line.isEmpty()) {
    QCOMPARE(written, line);
  } else {
    QVERIFY(password_hash::Verify(written, line));
  }
}

void StoredPasswordTest::LegacyLineBecomesHashAtStart_data() {
  QTest::addColumn<QString>("clear");
  QTest::newRow("password") << QStringLiteral("mandolin");
  QTest::newRow("blanks and case kept") << QStringLiteral(" Man dolin ");
  QTest::newRow("916") << QStringLiteral("916");
}

void StoredPasswordTest::LegacyLineBecomesHashAtStart() {
  QFETCH(QString, clear);
  StationDir dir;
  // Eight raw lines go in and ten come out. The first six must come back byte for byte, including
  // the " 6" with its blank. The " 1 " at index 7 comes back as "1".
  dir.WriteSettings({"0", "1", "2", "12", " 6", "7", clear, " 1 "});
  dir.WriteDatabase({});
  {
    RunningStation station(dir.Folder());
    QVERIFY(station.Start());
    QVERIFY(station.dialogs.messages.isEmpty());
  }
  const QStringList lines = SettingsLines(dir);
  QCOMPARE(lines.mid(0, 6), (QStringList{"0", "1", "2", "12", " 6", "7"}));
  // Index 8 starts with "start-password " only when the clear text was 916.
  QCOMPARE(lines.size(), 10);  // and the mark of whether it is the start password
  QCOMPARE(lines[7], QStringLiteral("1"));
  QVERIFY(
      lines[8].startsWith(clear == QLatin1String("916") ? "start-password " : "other-password "));
  QVERIFY(password_hash::IsHash(lines[6]));
  QVERIFY(password_hash::Verify(lines[6], clear));

  // The converted line guards the station as the clear one did.
  RunningStation next(dir.Folder());
  QVERIFY(next.Start());
  QuarvilTest& w = next.window();
  // With 916 the station opens in Programmer mode, so it is switched to Operator first. That way
  // the final Programmer caption can only come from the login.
  if (Control<QPushButton>(w, "cmdOperatorProgrammer")->text() == QStringLiteral("Programmer")) {
    Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
  }
  LogIn(w, clear);
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));
}

void StoredPasswordTest::EntryMustMatchExactly_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<bool>("accepted");
  // No trimming and no case folding, for hashed and legacy clear lines alike. For example,
  // "mandolin" against the hash of "Mandolin" is refused.
  QTest::newRow("exact") << hash_mandolin_ << QStringLiteral("Mandolin") << true;
  QTest::newRow("lower case") << hash_mandolin_ << QStringLiteral("mandolin") << false;
  QTest::newRow("upper case") << hash_mandolin_ << QStringLiteral("MANDOLIN") << false;
  QTest::newRow("leading blank") << hash_mandolin_ << QStringLiteral(" Mandolin") << false;
  QTest::newRow("trailing blank") << hash_mandolin_ << QStringLiteral("Mandolin ") << false;
  QTest::newRow("blanks kept: exact") << hash_blanks_ << QStringLiteral(" Man dolin ") << true;
  QTest::newRow("blanks kept: trimmed") << hash_blanks_ << QStringLiteral("Man dolin") << false;
  QTest::newRow("blanks kept: inner blank gone")
      << hash_blanks_ << QStringLiteral(" Mandolin ") << false;
  QTest::newRow("legacy clear line, other case")
      << QStringLiteral("Mandolin") << QStringLiteral("mandolin") << false;
  QTest::newRow("legacy clear line, exact")
      << QStringLiteral("Mandolin") << QStringLiteral("Mandolin") << true;
}

void StoredPasswordTest::EntryMustMatchExactly() {
  QFETCH(QString, line);
  QFETCH(QString, entry);
  QFETCH(bool, accepted);
  StationDir dir;
  dir.WriteStation({}, line);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  LogIn(w, entry);
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(),
           accepted ? QStringLiteral("Programmer") : QStringLiteral("Operator"));
  // The entry box is emptied after every attempt, whether it was accepted or refused.
  QVERIFY(Control<TextBox>(w, "txtPasswordEntry")->text().isEmpty());
}

void StoredPasswordTest::ClearLineThatCannotBeHashedStopsTheStart() {
  StationDir dir;
  dir.WriteStation({}, QStringLiteral("mandolin"));
  const QByteArray before = dir.Read(kSettingsFile);
  // Hashing is refused for as long as this object lives, so the clear line cannot be converted at
  // start.
  const ScopedHashCosts refused(ScopedHashCosts::kRefused);
  const QString problem =
      QStringLiteral(
          "%1 holds the Programmer password in the clear on line 7, and it could not be hashed: "
          "libsodium could not make its Argon2id hash")
          .arg(dir.Path(kSettingsFile));
  // Also said on standard error, for whoever started the station from a terminal.
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(problem)));

  // The message is escaped because the file path may contain regular-expression characters.
  // ignoreMessage also fails the test if the critical message is never logged.
  RunningStation station(dir.Folder());
  QString failure;
  connect(&station.window(), &QuarvilTest::StartupFailed,
          [&failure](const QString& message) { failure = message; });
  QVERIFY(!station.Start());
  QVERIFY2(failure.contains(problem), qPrintable(failure));
  QVERIFY2(failure.endsWith(QStringLiteral("The file is left as it is.")), qPrintable(failure));
  QCOMPARE(station.dialogs.messages.size(), 1);
  // The start fails after exactly one dialog, and the settings file keeps its original bytes.
  QCOMPARE(dir.Read(kSettingsFile), before);
}

QTEST_MAIN(StoredPasswordTest)
#include "test_stored_password.moc"
