#include <QPushButton>
#include <QTest>
#include <algorithm>

#include "access/AccessActions.h"
#include "core/settings/PasswordHash.h"
#include "help/FileSizeLimit.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/UserInput.h"
#include "support/WindowControl.h"
#include "support/WindowFixture.h"
#include "ui/toolkit/Clickable.h"

using namespace access_actions;

// Messages that must say what happened: a value quoted as typed, a write that made no file, a
// password change that did not reach the disk.
class MessagesTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }
  void TooLongIdIsQuotedAsTyped_data();
  void TooLongIdIsQuotedAsTyped();
  void FailedHelpTopicWriteSaysWhatIsLeft_data();
  void FailedHelpTopicWriteSaysWhatIsLeft();
  void PasswordChangeNotSavedIsNotInForce();
  void SlotSaveNotOnDiskIsToldOnce();

 private:
  WindowFixture fixture_;
};

void MessagesTest::TooLongIdIsQuotedAsTyped_data() {
  QTest::addColumn<QString>("id");
  QTest::newRow("percent signs") << QStringLiteral("%2%3") + QString(60, QLatin1Char('Z'));
  QTest::newRow("percent sign and digit at the end") << QString(60, QLatin1Char('Z')) + "%1%2";
}

void MessagesTest::TooLongIdIsQuotedAsTyped() {
  QFETCH(QString, id);
  QVERIFY(fixture_.Start({}, password_hash::Hash(QStringLiteral("916")).Value()));
  fixture_.station().dialogs.TypeNext(id);

  ClickAsUser(Control<QPushButton>(fixture_.station().window(), "cmdAddFind"));

  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
  QCOMPARE(fixture_.station().dialogs.messages[0].text,
           QStringLiteral("The test ID \"%1\" has 64 characters; a test ID can have at most 50. "
                          "No test was added.")
               .arg(id));
  QVERIFY(fixture_.dir().Records().isEmpty());
}

void MessagesTest::FailedHelpTopicWriteSaysWhatIsLeft_data() {
  QTest::addColumn<bool>("existed");
  QTest::newRow("no topic file yet") << false;
  QTest::newRow("an older topic file") << true;
}

void MessagesTest::FailedHelpTopicWriteSaysWhatIsLeft() {
  QFETCH(bool, existed);
  fixture_.dir().WriteStation({});
  const QString topic_file = QStringLiteral("HelpModuleItem.ini");
  if (existed) fixture_.dir().Write(topic_file, "older\r\n");
  QVERIFY(fixture_.Start());
  {
    const FileSizeLimit full_disk(0);
    ClickAsUser(Control<ClickableLabel>(fixture_.station().window(), "Help"));
  }
  QVERIFY(!fixture_.station().dialogs.messages.isEmpty());
  const QString message = fixture_.station().dialogs.messages.front().text;
  QVERIFY2(message.contains(fixture_.dir().Path(topic_file)), qPrintable(message));
  QCOMPARE(message.contains(QStringLiteral("The previous file was kept.")), existed);
  QCOMPARE(message.contains(QStringLiteral("No file was made.")), !existed);
  QCOMPARE(fixture_.dir().Exists(topic_file), existed);
  if (existed) QCOMPARE(fixture_.dir().Read(topic_file), QByteArray("older\r\n"));
}

void MessagesTest::PasswordChangeNotSavedIsNotInForce() {
  fixture_.dir().WriteStation({}, password_hash::Hash(QStringLiteral("mandolin")).Value());
  const QByteArray before = fixture_.dir().Read(kSettingsFile);
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  LogIn(w, QStringLiteral("mandolin"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));

  Click(Control<QPushButton>(w, "cmdChangePassword"));
  Type(Control<TextBox>(w, "txtPassword"), QStringLiteral("Quartz"));
  {
    const FileSizeLimit full_disk(20);
    PressEnter(w);
  }

  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
  const QString message = fixture_.station().dialogs.messages[0].text;
  QVERIFY2(message.contains(fixture_.dir().Path(kSettingsFile)), qPrintable(message));
  QVERIFY2(message.contains(QStringLiteral("The password was not changed")), qPrintable(message));
  QCOMPARE(fixture_.dir().Read(kSettingsFile), before);
  // The old password guards the station, the new one does not.
  Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
  LogIn(w, QStringLiteral("Quartz"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Operator"));
  LogIn(w, QStringLiteral("mandolin"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));
  // A later save writes the password in force.
  QVERIFY(fixture_.station().station().Session().SaveSettings());
  QCOMPARE(fixture_.dir().Read(kSettingsFile), before);
}

void MessagesTest::SlotSaveNotOnDiskIsToldOnce() {
  fixture_.dir().WriteStation({}, QStringLiteral("916"));  // the slot boxes show in Programmer mode
  QVERIFY(fixture_.Start());
  QWidget& w = fixture_.station().window();
  const QByteArray before = fixture_.dir().Read(kSettingsFile);
  auto* slot_box = Control<TextBox>(w, "txtBI1");
  slot_box->setText(QStringLiteral("7"));
  slot_box->setFocus();
  QVERIFY(QTest::qWaitFor([slot_box] { return slot_box->hasFocus(); }));
  {
    const FileSizeLimit full_disk(20);
    // The focus leaves the box: the number is accepted, and the save it starts fails.
    ClickAsUser(Control<TextBox>(w, "txtPA1"));
  }
  const auto& messages = fixture_.station().dialogs.messages;
  QVERIFY(!messages.isEmpty());
  QVERIFY2(messages.front().text.contains(fixture_.dir().Path(kSettingsFile)),
           qPrintable(messages.front().text));
  QCOMPARE(messages.front().title, QStringLiteral("Error"));
  QCOMPARE(std::count_if(messages.begin(), messages.end(),
                         [](const auto& m) { return m.title == QStringLiteral("Error"); }),
           1);
  QCOMPARE(fixture_.dir().Read(kSettingsFile), before);
}

QTEST_MAIN(MessagesTest)
#include "test_messages.moc"
