#include <QTest>
#include <memory>

#include "AccessActions.h"
#include "core/settings/PasswordHash.h"
#include "support/RunningStation.h"
#include "support/ScopedHashCosts.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"

using namespace access_actions;

namespace {

// Where a case starts, reached through the controls as a person would.
enum class Situation {
  Operator,
  LoginPrompt,
  LoginPromptAfterEmptyEnter,  // the prompt after Enter with an empty entry
  Programmer,
  ProgrammerEnterArmed,  // logged in by a click into the entry box
  OperatorEnterArmed,    // "917" refused by a click into the entry box
  PasswordChange,
  ChangeLeftOpen,  // a password change, then the mode button
};

// The single action Transition fires once the situation is reached.
enum class Event { ModeButton, Enter, ClickEntry, ClickPasswordBox, ChangePassword };

enum class Saved { No, Unchanged, AsHashOf };

// Every message the program logs while it lives.
class MessageCapture {
 public:
  // The handler is installed on construction and the earlier one restored on destruction. The list
  // is static because a Qt message handler is a plain function, and it is cleared here so each
  // capture starts empty; two captures alive at once would share it.
  MessageCapture() : previous_(qInstallMessageHandler(&Record)) { texts_.clear(); }
  ~MessageCapture() { qInstallMessageHandler(previous_); }
  QStringList Texts() const { return texts_; }

 private:
  static void Record(QtMsgType, const QMessageLogContext&, const QString& text) {
    // Messages of every type land here and are not passed on to the earlier handler.
    texts_.append(text);
  }
  static inline QStringList texts_;
  QtMessageHandler previous_;
};

}  // namespace

Q_DECLARE_METATYPE(Situation)
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(Saved)

class PasswordFlowsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void Transition_data();
  void Transition();
  void EnterReachesHiddenButtonFromAnyControl_data();
  void EnterReachesHiddenButtonFromAnyControl();
  void ChangedPasswordGuardsAtOnceAndAfterReopening();
  void PasswordChangedTo916StartsInProgrammerMode();
  void PasswordThatCannotBeHashedIsReported();

 private:
  // A station started on a settings file whose line 7 holds the stored password ("916" hashed,
  // so that it starts in Programmer mode, or empty).
  std::unique_ptr<RunningStation> Start(const StationDir& dir, const QString& stored);
  void Reach(RunningStation& station, Situation situation);

  // Made once in initTestCase and reused for every station started with a password stored.
  QString hash_916_;
};

void PasswordFlowsTest::initTestCase() {
  hash_916_ = password_hash::Hash(QStringLiteral("916")).Value();
}

std::unique_ptr<RunningStation> PasswordFlowsTest::Start(const StationDir& dir,
                                                         const QString& stored) {
  // Any non-empty stored text writes the hash of "916", whatever the text says; an empty one
  // writes no password.
  dir.WriteStation({{"DMM-01", "*RST", "CONF:VOLT", "Probe"}},
                   stored.isEmpty() ? QString() : hash_916_);
  auto station = std::make_unique<RunningStation>(dir.Folder());
  // A station that fails to start yields nullptr, which each caller checks with QVERIFY.
  if (!station->Start()) return nullptr;
  return station;
}

// Reads whether a password is in force from the session, and whether the window is in Programmer
// mode from the mode button's caption. It then clicks and types toward the situation, each case
// building on a simpler one. A station started with "916" begins in Programmer mode, so reaching
// Operator takes one click.
void PasswordFlowsTest::Reach(RunningStation& station, Situation situation) {
  QuarvilTest& w = station.window();
  const bool stored = !station.station().Session().Access().Effective().IsEmpty();
  const bool programmer =
      Control<QPushButton>(w, "cmdOperatorProgrammer")->text() == QStringLiteral("Programmer");
  switch (situation) {
    case Situation::Operator:
      if (programmer) Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
      return;
    case Situation::LoginPrompt:
      Reach(station, Situation::Operator);
      Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
      return;
    case Situation::LoginPromptAfterEmptyEnter:
      Reach(station, Situation::LoginPrompt);
      PressEnter(w);
      return;
    case Situation::Programmer:
      // For stations started here, this returns at once when "916" is stored; the log-in below
      // runs from the Operator start with no password.
      if (programmer) return;
      // With no password stored, the empty entry logs in by a click; Enter then disarms.
      Reach(station, Situation::LoginPrompt);
      Click(Control<TextBox>(w, "txtPasswordEntry"));
      PressEnter(w);
      return;
    case Situation::ProgrammerEnterArmed:
      Reach(station, Situation::LoginPrompt);
      // With a password stored, the entry gets "916", the only password Start stores. Without one,
      // nothing is typed and the click logs in on the empty entry.
      Type(Control<TextBox>(w, "txtPasswordEntry"), stored ? QStringLiteral("916") : QString());
      Click(Control<TextBox>(w, "txtPasswordEntry"));
      return;
    case Situation::OperatorEnterArmed:
      Reach(station, Situation::LoginPrompt);
      Type(Control<TextBox>(w, "txtPasswordEntry"), QStringLiteral("917"));
      Click(Control<TextBox>(w, "txtPasswordEntry"));
      return;
    case Situation::PasswordChange:
      Reach(station, Situation::Programmer);
      Click(Control<QPushButton>(w, "cmdChangePassword"));
      return;
    case Situation::ChangeLeftOpen:
      Reach(station, Situation::PasswordChange);
      Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
      return;
  }
}

void PasswordFlowsTest::Transition_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<Situation>("from");
  QTest::addColumn<QString>("typed");  // into the shown box before the event; '\b' is Backspace
  QTest::addColumn<Event>("event");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QStringList>("shown");
  QTest::addColumn<bool>("armed");  // the default flag of cmdEnterPassword
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("box");
  QTest::addColumn<Saved>("saved");
  QTest::addColumn<QString>("saved_password");
  QTest::addColumn<QString>("focus");  // empty: not looked at

  // p is both the marker that makes Start store a password and the right entry, since what is
  // stored is the hash of "916".
  const QString p = QStringLiteral("916");
  const QString none;
  const QString op = QStringLiteral("Operator");
  const QString prog = QStringLiteral("Programmer");
  const QStringList prompt = {QStringLiteral("txtPasswordEntry"), QStringLiteral("Label9")};
  const QStringList change = {QStringLiteral("txtPassword"), QStringLiteral("Label9")};
  const QStringList nothing;
  const QString entry_box = QStringLiteral("txtPasswordEntry");
  const QString password_box = QStringLiteral("txtPassword");
  // The leading and inner blanks are kept, so the saved hash must verify against this exact text,
  // blanks included.
  const QString new_pw = QStringLiteral(" Quartz 7");
  using S = Situation;
  using E = Event;

  QTest::newRow("Operator, mode button: log-in prompt")
      << p << S::Operator << none << E::ModeButton << op << prompt << true << none << none
      << Saved::No << none << entry_box;
  QTest::newRow("prompt, Enter, right entry: Programmer")
      << p << S::LoginPrompt << p << E::Enter << prog << nothing << false << none << none
      << Saved::No << none << none;
  QTest::newRow("prompt, Enter, wrong entry: Operator, entry emptied")
      << p << S::LoginPrompt << QStringLiteral("917") << E::Enter << op << nothing << false << none
      << none << Saved::No << none << none;
  QTest::newRow("prompt, Enter, empty entry, password stored: prompt stays, nothing written")
      << p << S::LoginPrompt << none << E::Enter << op << prompt << true << none << none
      << Saved::No << none << entry_box;
  QTest::newRow("prompt, Enter, empty entry, no password: Programmer")
      << none << S::LoginPrompt << none << E::Enter << prog << nothing << false << none << none
      << Saved::No << none << none;
  QTest::newRow("prompt, click entry, right entry: Programmer, flag still set")
      << p << S::LoginPrompt << p << E::ClickEntry << prog << nothing << true << none << none
      << Saved::No << none << none;
  QTest::newRow("prompt, click entry, wrong entry: Operator, entry kept")
      << p << S::LoginPrompt << QStringLiteral("917") << E::ClickEntry << op << nothing << true
      << QStringLiteral("917") << none << Saved::No << none << none;
  QTest::newRow("prompt, click entry, empty entry, password stored: refused")
      << p << S::LoginPrompt << none << E::ClickEntry << op << nothing << true << none << none
      << Saved::No << none << none;
  QTest::newRow("prompt, click entry, empty entry, no password: Programmer")
      << none << S::LoginPrompt << none << E::ClickEntry << prog << nothing << true << none << none
      << Saved::No << none << none;
  QTest::newRow("prompt, mode button: prompt again, focus back in the entry")
      << p << S::LoginPrompt << QStringLiteral("91") << E::ModeButton << op << prompt << true
      << QStringLiteral("91") << none << Saved::No << none << entry_box;
  QTest::newRow("prompt after an empty Enter, Enter, right entry: Programmer")
      << p << S::LoginPromptAfterEmptyEnter << p << E::Enter << prog << nothing << false << none
      << none << Saved::No << none << none;
  QTest::newRow("prompt after an empty Enter, Enter, wrong entry: Operator")
      << p << S::LoginPromptAfterEmptyEnter << QStringLiteral("917") << E::Enter << op << nothing
      << false << none << none << Saved::No << none << none;
  QTest::newRow("prompt after an empty Enter, click entry, right entry: Programmer")
      << p << S::LoginPromptAfterEmptyEnter << p << E::ClickEntry << prog << nothing << true << none
      << none << Saved::No << none << none;
  QTest::newRow("Programmer, mode button: Operator")
      << p << S::Programmer << none << E::ModeButton << op << nothing << false << none << none
      << Saved::No << none << none;
  QTest::newRow("Programmer, Change Password, password stored: change opens empty")
      << p << S::Programmer << none << E::ChangePassword << prog << change << true << none << none
      << Saved::No << none << password_box;
  QTest::newRow("Programmer, Change Password, no password: nothing happens")
      << none << S::Programmer << none << E::ChangePassword << prog << nothing << false << none
      << none << Saved::No << none << none;
  QTest::newRow("change, Enter, box unedited: password kept")
      << p << S::PasswordChange << none << E::Enter << prog << nothing << false << none << none
      << Saved::Unchanged << none << none;
  QTest::newRow("change, Enter, new password: saved as its hash")
      << p << S::PasswordChange << new_pw << E::Enter << prog << nothing << false << none << none
      << Saved::AsHashOf << new_pw << none;
  // "x\b" types one character and then Backspace, so the box ends up empty by editing rather than
  // being left untouched.
  QTest::newRow("change, Enter, box emptied: stays open, nothing saved")
      << p << S::PasswordChange << QStringLiteral("x\b") << E::Enter << prog << change << false
      << none << none << Saved::No << none << none;
  QTest::newRow("change, click box, box unedited: password kept, flag still set")
      << p << S::PasswordChange << none << E::ClickPasswordBox << prog << nothing << true << none
      << none << Saved::Unchanged << none << none;
  QTest::newRow("change, click box, new password: saved as its hash")
      << p << S::PasswordChange << new_pw << E::ClickPasswordBox << prog << nothing << true << none
      << none << Saved::AsHashOf << new_pw << none;
  QTest::newRow("change, click box, box emptied: saved as no password")
      << p << S::PasswordChange << QStringLiteral("x\b") << E::ClickPasswordBox << prog << nothing
      << true << none << none << Saved::AsHashOf << none << none;
  QTest::newRow("change, mode button: Operator with the change left open")
      << p << S::PasswordChange << new_pw << E::ModeButton << op << change << true << none << new_pw
      << Saved::No << none << none;
  QTest::newRow("change left open in Operator, Enter: saved")
      << p << S::ChangeLeftOpen << new_pw << E::Enter << op << nothing << false << none << none
      << Saved::AsHashOf << new_pw << none;
  QTest::newRow("change left open in Operator, click box: saved")
      << p << S::ChangeLeftOpen << new_pw << E::ClickPasswordBox << op << nothing << true << none
      << none << Saved::AsHashOf << new_pw << none;
  // The click log-in left Enter armed; pressing it now rewrites the settings file with the same
  // bytes.
  QTest::newRow("logged in by a click, Enter: file rewritten, flag cleared")
      << p << S::ProgrammerEnterArmed << none << E::Enter << prog << nothing << false << none
      << none << Saved::Unchanged << none << none;
  QTest::newRow("refused by a click, Enter: entry emptied, flag cleared")
      << p << S::OperatorEnterArmed << none << E::Enter << op << nothing << false << none << none
      << Saved::No << none << none;
  QTest::newRow("refused by a click, mode button: prompt shows the earlier text")
      << p << S::OperatorEnterArmed << none << E::ModeButton << op << prompt << true
      << QStringLiteral("917") << none << Saved::No << none << entry_box;
}

void PasswordFlowsTest::Transition() {
  QFETCH(QString, stored);
  QFETCH(Situation, from);
  QFETCH(QString, typed);
  QFETCH(Event, event);
  StationDir dir;
  auto station = Start(dir, stored);
  QVERIFY(station);
  QuarvilTest& w = station->window();
  Reach(*station, from);
  // Typed text goes to the entry box when it is visible, and otherwise to the change box; a row
  // whose typed value is empty types nothing.
  if (!typed.isEmpty()) {
    Type(Control<TextBox>(w, "txtPasswordEntry")->isVisible()
             ? static_cast<QWidget*>(Control<TextBox>(w, "txtPasswordEntry"))
             : Control<TextBox>(w, "txtPassword"),
         typed);
  }
  const QByteArray before = dir.Read(kSettingsFile);
  // With the file gone, its absence afterwards proves no save happened, while before keeps the old
  // bytes for the Unchanged and AsHashOf checks.
  QVERIFY(QFile::remove(dir.Path(kSettingsFile)));  // a save puts it back

  switch (event) {
    case Event::ModeButton:
      Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
      break;
    case Event::Enter:
      PressEnter(w);
      break;
    case Event::ClickEntry:
      QVERIFY(Control<TextBox>(w, "txtPasswordEntry")->isVisible());
      Click(Control<TextBox>(w, "txtPasswordEntry"));
      break;
    case Event::ClickPasswordBox:
      QVERIFY(Control<TextBox>(w, "txtPassword")->isVisible());
      Click(Control<TextBox>(w, "txtPassword"));
      break;
    case Event::ChangePassword:
      QVERIFY(Control<QPushButton>(w, "cmdChangePassword")->isVisible());
      Click(Control<QPushButton>(w, "cmdChangePassword"));
      break;
  }

  QTEST(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), "caption");
  QFETCH(QStringList, shown);
  // Each of the three controls must be visible exactly when its name is in the row's list; its
  // name is the message shown on failure.
  for (QWidget* control : {static_cast<QWidget*>(Control<TextBox>(w, "txtPasswordEntry")),
                           static_cast<QWidget*>(Control<TextBox>(w, "txtPassword")),
                           static_cast<QWidget*>(Control<QLabel>(w, "Label9"))}) {
    QVERIFY2(control->isVisible() == shown.contains(control->objectName()),
             qPrintable(control->objectName()));
  }
  QTEST(Control<QPushButton>(w, "cmdEnterPassword")->isDefault(), "armed");
  QTEST(Control<TextBox>(w, "txtPasswordEntry")->text(), "entry");
  QTEST(Control<TextBox>(w, "txtPassword")->text(), "box");
  QFETCH(QString, focus);
  if (!focus.isEmpty()) {
    QVERIFY(QApplication::focusWidget() != nullptr);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
  }

  QFETCH(Saved, saved);
  QFETCH(QString, saved_password);
  QCOMPARE(dir.Exists(kSettingsFile), saved != Saved::No);
  if (saved == Saved::Unchanged) QCOMPARE(dir.Read(kSettingsFile), before);
  if (saved == Saved::AsHashOf) {
    const QStringList old_lines = QString::fromLatin1(before).split(QStringLiteral("\r\n"));
    const QStringList lines = SettingsLines(dir);
    // Lines 1-6 and 8 stay; line 7 and the mark after a hash follow the password.
    for (const int i : {0, 1, 2, 3, 4, 5, 7}) QCOMPARE(lines[i], old_lines[i]);
    // A hash adds the line after it. For example, an emptied box gives an empty lines[6] and 9
    // lines in all, while " Quartz 7" gives a hash there and 10 lines.
    QCOMPARE(lines.size(), saved_password.isEmpty() ? 9 : 10);
    if (saved_password.isEmpty()) {
      QCOMPARE(lines[6], QString());
    } else {
      QVERIFY(password_hash::IsHash(lines[6]));
      QVERIFY(password_hash::Verify(lines[6], saved_password));
    }
  }
}

// Enter from the main keyboard in each listed control, keypad Enter from txtBI1, and the entry box
// at the log-in prompt.
void PasswordFlowsTest::EnterReachesHiddenButtonFromAnyControl_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<int>("key");
  // Every control that can hold the focus in Programmer mode, with a password change open.
  for (const char* name : {"ReadingsList",
                           "ChkInt1",
                           "ChkInt2",
                           "ChkInt3",
                           "txtBI1",
                           "txtBI2",
                           "txtBI3",
                           "txtPA1",
                           "txtPA2",
                           "txtPA3",
                           "txtCommand(0)",
                           "cmdLoadTest",
                           "cmdAddFind",
                           "cmdDelete",
                           "lstTestIDs",
                           "cmdOperatorProgrammer",
                           "cmdChangePassword",
                           "txtPassword",
                           "txtTestInstructions",
                           "cmdEnterPassword",
                           "txtCommand(1)",
                           "chkCardInstalled",
                           "ChkProgStarted"}) {
    QTest::newRow(name) << QString::fromLatin1(name) << int(Qt::Key_Return);
  }
  QTest::newRow("txtBI1, keypad Enter") << QStringLiteral("txtBI1") << int(Qt::Key_Enter);
  // The entry box is shown only in Operator mode: there Enter finishes the log-in.
  QTest::newRow("txtPasswordEntry") << QStringLiteral("txtPasswordEntry") << int(Qt::Key_Return);
}

void PasswordFlowsTest::EnterReachesHiddenButtonFromAnyControl() {
  QFETCH(QString, control);
  QFETCH(int, key);
  StationDir dir;
  auto station = Start(dir, QStringLiteral("916"));
  QVERIFY(station);
  QuarvilTest& w = station->window();
  // Only the entry box is tested at the prompt with "916" typed; every other control is tested
  // with a password change open.
  const bool login = control == QStringLiteral("txtPasswordEntry");
  if (login) {
    Reach(*station, Situation::LoginPrompt);
    Type(Control<TextBox>(w, "txtPasswordEntry"), QStringLiteral("916"));
  } else {
    Reach(*station, Situation::PasswordChange);
  }
  // Setting the focus and comparing it makes sure the key starts in the row's control.
  auto* target = Control<QWidget>(w, control);
  target->setFocus();
  QCOMPARE(QApplication::focusWidget(), target);
  // The instructions text is kept so the end of the test can show that Return did not edit it.
  const QString instructions = Control<MultiLineTextBox>(w, "txtTestInstructions")->toPlainText();
  // Removing the file lets the change path show that its Enter saved it again.
  QVERIFY(QFile::remove(dir.Path(kSettingsFile)));

  QTest::keyClick(target, Qt::Key(key));

  // Both paths must leave Enter disarmed and Label9 hidden.
  QVERIFY(!Control<QPushButton>(w, "cmdEnterPassword")->isDefault());
  QVERIFY(!Control<QLabel>(w, "Label9")->isVisible());
  if (login) {
    QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(),
             QStringLiteral("Programmer"));
  } else {
    QVERIFY(!Control<TextBox>(w, "txtPassword")->isVisible());
    QVERIFY(dir.Exists(kSettingsFile));
  }
  // The key went to the button, not to the control that held the focus.
  QCOMPARE(Control<MultiLineTextBox>(w, "txtTestInstructions")->toPlainText(), instructions);
}

// The capture is made first, so every message logged while the station lives is kept. At the end,
// no message may contain the new password or its hash.
void PasswordFlowsTest::ChangedPasswordGuardsAtOnceAndAfterReopening() {
  MessageCapture messages;
  StationDir dir;
  auto station = Start(dir, QStringLiteral("916"));
  QVERIFY(station);
  QuarvilTest& w = station->window();

  // While the change is open, the typed password is the one that guards Programmer mode.
  Click(Control<QPushButton>(w, "cmdChangePassword"));
  Type(Control<TextBox>(w, "txtPassword"), QStringLiteral("Quartz"));
  Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
  // "916" is refused here because the open change stands for "Quartz".
  LogIn(w, QStringLiteral("916"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Operator"));
  LogIn(w, QStringLiteral("Quartz"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));
  // The log-in leaves the password change open.
  QVERIFY(Control<TextBox>(w, "txtPassword")->isVisible());

  // Reopened before it was finished, the change opens empty and still stands for the new password.
  Click(Control<QPushButton>(w, "cmdChangePassword"));
  QCOMPARE(Control<TextBox>(w, "txtPassword")->text(), QString());
  PressEnter(w);
  QVERIFY(!Control<TextBox>(w, "txtPassword")->isVisible());
  // value(6) gives an empty string when the file has fewer lines, so Verify fails instead of the
  // index going out of range.
  const QString line7 = SettingsLines(dir).value(6);
  QVERIFY(password_hash::Verify(line7, QStringLiteral("Quartz")));

  // Once finished, the hash alone guards the station.
  Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
  LogIn(w, QStringLiteral("Quartz"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));

  for (const QString& message : messages.Texts()) {
    QVERIFY2(!message.contains(QStringLiteral("Quartz")) && !message.contains(line7),
             qPrintable(message));
  }
  QVERIFY(!Control<QPushButton>(w, "cmdOperatorProgrammer")
               ->toolTip()
               .contains(QStringLiteral("mandolin")));
}

// The first station logs in with "mandolin", changes the password to "916" and saves it by
// clicking the box. The block then ends that station, and the next one, started on the same
// folder, must begin in Programmer mode.
void PasswordFlowsTest::PasswordChangedTo916StartsInProgrammerMode() {
  StationDir dir;
  dir.WriteStation({}, password_hash::Hash(QStringLiteral("mandolin")).Value());
  {
    RunningStation station(dir.Folder());
    QVERIFY(station.Start());
    QuarvilTest& w = station.window();
    LogIn(w, QStringLiteral("mandolin"));
    Click(Control<QPushButton>(w, "cmdChangePassword"));
    Type(Control<TextBox>(w, "txtPassword"), QStringLiteral("916"));
    Click(Control<TextBox>(w, "txtPassword"));
  }
  RunningStation next(dir.Folder());
  QVERIFY(next.Start());
  QCOMPARE(Control<QPushButton>(next.window(), "cmdOperatorProgrammer")->text(),
           QStringLiteral("Programmer"));
}

void PasswordFlowsTest::PasswordThatCannotBeHashedIsReported() {
  StationDir dir;
  auto station = Start(dir, QStringLiteral("916"));
  QVERIFY(station);
  QuarvilTest& w = station->window();
  const QByteArray before = dir.Read(kSettingsFile);

  Click(Control<QPushButton>(w, "cmdChangePassword"));
  Type(Control<TextBox>(w, "txtPassword"), QStringLiteral("Quartz"));
  {
    // Hashing is refused only while Enter is pressed.
    const ScopedHashCosts refused(ScopedHashCosts::kRefused);
    PressEnter(w);
  }
  // dialogs.messages collects each message the station showed; exactly one is expected, with the
  // title "Error" and an exclamation icon.
  const QList<ScriptedDialogs::Shown>& shown = station->dialogs.messages;
  QCOMPARE(shown.size(), 1);
  QVERIFY2(shown[0].text.startsWith(QStringLiteral("The password could not be hashed: ")),
           qPrintable(shown[0].text));
  QVERIFY2(shown[0].text.endsWith(QStringLiteral("the previous one stays in force.")),
           qPrintable(shown[0].text));
  QCOMPARE(shown[0].title, QStringLiteral("Error"));
  QCOMPARE(shown[0].icon, MessageIcon::Exclamation);
  // The file keeps its bytes, and the change box is closed and emptied.
  QCOMPARE(dir.Read(kSettingsFile), before);
  QVERIFY(!Control<TextBox>(w, "txtPassword")->isVisible());
  QCOMPARE(Control<TextBox>(w, "txtPassword")->text(), QString());

  // The previous password still guards the station.
  Click(Control<QPushButton>(w, "cmdOperatorProgrammer"));
  LogIn(w, QStringLiteral("Quartz"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Operator"));
  LogIn(w, QStringLiteral("916"));
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));
  // The refused log-in and the accepted one show no further message.
  QCOMPARE(shown.size(), 1);
}

// Unlike the model test, a full application is made here, since the station window is shown and
// clicked.
QTEST_MAIN(PasswordFlowsTest)
#include "test_password_flows.moc"
