#include <sqlite3.h>

#include <QApplication>
#include <QRegularExpression>
#include <QTest>

#include "core/settings/PasswordHash.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/UserInput.h"
#include "support/WindowControl.h"
#include "support/WindowFixture.h"
#include "ui/station/ActionsLogView.h"
#include "ui/toolkit/Twips.h"

namespace {

const QList<CommandRecord> kTests = {{"PSU-02", "VOLT 5", "OUTP ON", "Check LED"},
                                     {"DMM-01", "*RST", "CONF:VOLT", ""}};

QStringList SettingsLines(const StationDir& dir) {
  return QString::fromLatin1(dir.Read("CommandsParams.ini")).split(QStringLiteral("\r\n"));
}

QList<bool> Ticked(QuarvilTest& w) {
  return {Control<QCheckBox>(w, "ChkInt1")->isChecked(),
          Control<QCheckBox>(w, "ChkInt2")->isChecked(),
          Control<QCheckBox>(w, "ChkInt3")->isChecked()};
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void init() { fixture_.Init(); }
  void cleanup() { fixture_.Cleanup(); }
  void StartMode_data();
  void StartMode();
  void LaterActivationRunsNoStartup();
  void SlotSelectionKeepsAtMostOne();
  void SlotBoxCheck_data();
  void SlotBoxCheck();
  void TabFromRefusedBoxIsSwallowed();
  void CardInstalledSavedWhenFocusLeaves_data();
  void CardInstalledSavedWhenFocusLeaves();
  void PressIntoInactiveWindowChecksItsFocus_data();
  void PressIntoInactiveWindowChecksItsFocus();
  void TabOrderAndFocusAtOpen_data();
  void TabOrderAndFocusAtOpen();
  void ClosingSavesNothing();
  void ClosingStoresTypedEdits();
  void ClosingAsksWhenEditsCannotBeStored();
  void ClosingShowsEditsOfARemovedTest();
  void LayoutsAreRepeatable();
  void FailedStartIsShownOnce();

 private:
  WindowFixture fixture_;
};

void MainWindowTest::StartMode_data() {
  QTest::addColumn<QString>("password_line");
  QTest::addColumn<QString>("mode");
  QTest::newRow("916 keeps Programmer") << "916"
                                        << "Programmer";
  QTest::newRow("other password") << "mandolin"
                                  << "Operator";
  QTest::newRow("916 with a blank") << "916 "
                                    << "Operator";
  QTest::newRow("no password") << ""
                               << "Operator";
}

void MainWindowTest::StartMode() {
  QFETCH(QString, password_line);
  QFETCH(QString, mode);
  QVERIFY(fixture_.Start(kTests, password_line));
  QuarvilTest& w = fixture_.window();

  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), mode);
  const bool programmer = mode == QLatin1String("Programmer");
  QCOMPARE(Control<QPushButton>(w, "cmdAddFind")->isVisible(), programmer);
  QCOMPARE(Control<QPushButton>(w, "cmdDelete")->isVisible(), programmer);
  QCOMPARE(Control<QPushButton>(w, "cmdChangePassword")->isVisible(), programmer);
  QCOMPARE(Control<TextBox>(w, "txtBI1")->isEnabled(), programmer);
  QCOMPARE(Control<TextBox>(w, "txtCommand(1)")->isEnabled(), programmer);
  QCOMPARE(Control<MultiLineTextBox>(w, "txtTestInstructions")->IsLocked(), !programmer);
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->height(),
           TwipsToPixels(programmer ? 2010 : 2985));
  // Whatever the mode: slot 1 selected, settings in the boxes, no list item selected.
  QCOMPARE(Ticked(w), (QList<bool>{true, false, false}));
  QCOMPARE(Control<TextBox>(w, "txtPA3")->text(), QStringLiteral("7"));
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->currentRow(), -1);
  QVERIFY(Control<TextBox>(w, "txtPassword")->text().isEmpty());
}

void MainWindowTest::LaterActivationRunsNoStartup() {
  QVERIFY(fixture_.Start(kTests, QStringLiteral("916")));
  QuarvilTest& w = fixture_.window();
  fixture_.dir().WriteSettings({"9", "9", "9", "9", "9", "9", "", "1"});
  fixture_.dir().ExecuteSql(QStringLiteral("DELETE FROM Commands"));

  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));

  QCOMPARE(Control<TextBox>(w, "txtBI1")->text(), QStringLiteral("0"));
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->count(), 2);
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Programmer"));
  QVERIFY(!Control<QCheckBox>(w, "chkCardInstalled")->isChecked());
}

void MainWindowTest::SlotSelectionKeepsAtMostOne() {
  QVERIFY(fixture_.Start(kTests));
  QuarvilTest& w = fixture_.window();

  ClickAsUser(Control<QCheckBox>(w, "ChkInt2"));
  QCOMPARE(Ticked(w), (QList<bool>{false, true, false}));
  ClickAsUser(Control<QCheckBox>(w, "ChkInt2"));
  QCOMPARE(Ticked(w), (QList<bool>{false, false, false}));
  Control<QCheckBox>(w, "ChkInt3")
      ->setChecked(true);  // a change made by the program counts as a click too
  Control<QCheckBox>(w, "ChkInt1")->setChecked(true);
  QCOMPARE(Ticked(w), (QList<bool>{true, false, false}));
}

void MainWindowTest::SlotBoxCheck_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("passes");
  QTest::addColumn<int>("line");  // the settings line the box is written to
  // The passing texts appear nowhere else in the file, so only the box's own save can put them
  // on its line.
  QTest::newRow("digit") << "txtBI3"
                         << "4" << true << 2;
  QTest::newRow("two digits from the file") << "txtPA1"
                                            << "12" << true << 3;
  QTest::newRow("empty") << "txtBI1"
                         << "" << false << 0;
  QTest::newRow("letter") << "txtBI3"
                          << "a" << false << 2;
  QTest::newRow("blank") << "txtPA3"
                         << " " << false << 5;
  QTest::newRow("sign alone") << "txtPA2"
                              << "-" << false << 4;
}

void MainWindowTest::SlotBoxCheck() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(bool, passes);
  StationDir& dir = fixture_.dir();
  dir.WriteStation(kTests, QStringLiteral("916"));
  dir.WriteSettings({"0", "x", "2", "5", "6", "7", "916", "0"});  // slot 2 holds no number
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  auto* slot_box = Control<TextBox>(w, box);
  slot_box->setText(text);
  slot_box->setFocus();
  QVERIFY(QTest::qWaitFor([slot_box] { return slot_box->hasFocus(); }));
  const QByteArray before = dir.Read("CommandsParams.ini");
  Control<QCheckBox>(w, "ChkInt2")->setChecked(false);

  // The press on Load Test is the focus move that the check may refuse.
  ClickAsUser(Control<QPushButton>(w, "cmdLoadTest"));
  if (passes) {
    QVERIFY(fixture_.station().dialogs.messages.isEmpty());
    QVERIFY(Control<QPushButton>(w, "cmdLoadTest")->hasFocus());
    const QStringList lines = SettingsLines(dir);
    QCOMPARE(lines.size(), 10);  // eight lines and the password's mark, each ended by CR LF
    QFETCH(int, line);
    QCOMPARE(lines[line], text);
    QCOMPARE(lines[1], QStringLiteral("x"));  // other boxes are written as they stand
  } else {
    QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
    QCOMPARE(fixture_.station().dialogs.messages[0].text, QStringLiteral("Must be numeric"));
    QCOMPARE(fixture_.station().dialogs.messages[0].title, QStringLiteral("Error"));
    QVERIFY(slot_box->hasFocus());
    QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(),
             0);  // the press on Load Test never happened
    QCOMPARE(dir.Read("CommandsParams.ini"), before);
  }
}

void MainWindowTest::TabFromRefusedBoxIsSwallowed() {
  QVERIFY(fixture_.Start(kTests, QStringLiteral("916")));
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtBI1")->setFocus();
  QVERIFY(QTest::qWaitFor([&w] { return Control<TextBox>(w, "txtBI1")->hasFocus(); }));
  Control<TextBox>(w, "txtBI1")->clear();
  QTest::keyClick(Control<TextBox>(w, "txtBI1"), Qt::Key_Tab);
  QVERIFY(Control<TextBox>(w, "txtBI1")->hasFocus());
  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);

  QTest::keyClick(Control<TextBox>(w, "txtBI1"), Qt::Key_4);
  QTest::keyClick(Control<TextBox>(w, "txtBI1"), Qt::Key_5);  // one character only
  QTest::keyClick(Control<TextBox>(w, "txtBI1"), Qt::Key_Tab);
  QVERIFY(Control<TextBox>(w, "txtBI2")->hasFocus());
  QCOMPARE(SettingsLines(fixture_.dir())[0], QStringLiteral("4"));
}

void MainWindowTest::CardInstalledSavedWhenFocusLeaves_data() {
  QTest::addColumn<int>("key");  // 0: a press on Load Test
  QTest::addColumn<bool>("leaves");
  QTest::newRow("press on Load Test") << 0 << true;
  QTest::newRow("Tab") << int(Qt::Key_Tab) << true;
  QTest::newRow("Backtab") << int(Qt::Key_Backtab) << true;
  // A check box hands the focus on with the arrow keys as well.
  QTest::newRow("Right arrow") << int(Qt::Key_Right) << true;
  QTest::newRow("Left arrow") << int(Qt::Key_Left) << true;
  QTest::newRow("Up arrow") << int(Qt::Key_Up) << true;
  QTest::newRow("Down arrow") << int(Qt::Key_Down) << true;
  QTest::newRow("Home keeps the focus") << int(Qt::Key_Home) << false;
}

void MainWindowTest::CardInstalledSavedWhenFocusLeaves() {
  QFETCH(int, key);
  QFETCH(bool, leaves);
  QVERIFY(fixture_.Start(kTests));
  QuarvilTest& w = fixture_.window();
  ClickAsUser(Control<QCheckBox>(w, "chkCardInstalled"));
  QVERIFY(Control<QCheckBox>(w, "chkCardInstalled")->isChecked());
  QCOMPARE(SettingsLines(fixture_.dir())[7], QStringLiteral("0"));  // a click alone saves nothing
  ClickAsUser(Control<QLabel>(w, "Label4"));                        // a label takes no focus
  QCOMPARE(SettingsLines(fixture_.dir())[7], QStringLiteral("0"));

  if (key == 0) {
    ClickAsUser(Control<QPushButton>(w, "cmdLoadTest"));
  } else {
    QTest::keyClick(Control<QCheckBox>(w, "chkCardInstalled"), Qt::Key(key));
  }
  QCOMPARE(Control<QCheckBox>(w, "chkCardInstalled")->hasFocus(), !leaves);
  QCOMPARE(SettingsLines(fixture_.dir())[7], leaves ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainWindowTest::PressIntoInactiveWindowChecksItsFocus_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("text");  // for a slot box
  QTest::addColumn<bool>("refused");
  QTest::newRow("slot box without a number") << "txtBI1"
                                             << "a" << true;
  QTest::newRow("slot box with a digit") << "txtBI1"
                                         << "4" << false;
  QTest::newRow("Card Installed") << "chkCardInstalled"
                                  << "" << false;
}

// The station's window keeps its focus control while another window is active (the help viewer,
// another program); a press on another of its controls moves the focus from there.
void MainWindowTest::PressIntoInactiveWindowChecksItsFocus() {
  QFETCH(QString, control);
  QFETCH(QString, text);
  QFETCH(bool, refused);
  QVERIFY(fixture_.Start(kTests, QStringLiteral("916")));
  QuarvilTest& w = fixture_.window();
  auto* focus = Control<QWidget>(w, control);
  focus->setFocus();
  QVERIFY(QTest::qWaitFor([focus] { return focus->hasFocus(); }));
  if (auto* box = qobject_cast<TextBox*>(focus)) box->setText(text);
  Control<QCheckBox>(w, "chkCardInstalled")->setChecked(true);
  const QByteArray before = fixture_.dir().Read("CommandsParams.ini");

  QWidget other;
  other.show();
  other.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&other));
  QCOMPARE(w.focusWidget(), focus);
  ClickAsUser(Control<QPushButton>(w, "cmdLoadTest"));

  if (refused) {
    QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
    QCOMPARE(fixture_.station().dialogs.messages[0].text, QStringLiteral("Must be numeric"));
    QCOMPARE(w.focusWidget(), focus);
    QCOMPARE(Control<ActionsLogView>(w, "ReadingsList")->count(),
             0);  // the press on Load Test never happened
    QCOMPARE(fixture_.dir().Read("CommandsParams.ini"), before);
  } else {
    QVERIFY(fixture_.station().dialogs.messages.isEmpty());
    QCOMPARE(w.focusWidget(), Control<QPushButton>(w, "cmdLoadTest"));
    const QStringList lines = SettingsLines(fixture_.dir());
    QCOMPARE(lines[7], QStringLiteral("1"));
    if (!text.isEmpty()) QCOMPARE(lines[0], text);
  }
}

void MainWindowTest::TabOrderAndFocusAtOpen_data() {
  QTest::addColumn<QString>("password_line");
  QTest::addColumn<QStringList>("order");
  // Labels and disabled or hidden controls are passed over; the controls below the client area
  // keep their places.
  QTest::newRow("Programmer layout") << "916"
                                     << QStringList{"ReadingsList",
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
                                                    "txtTestInstructions",
                                                    "cmdEnterPassword",
                                                    "txtCommand(1)",
                                                    "chkCardInstalled",
                                                    "ChkProgStarted",
                                                    "ReadingsList"};
  QTest::newRow("Operator layout") << "mandolin"
                                   << QStringList{"ReadingsList",
                                                  "ChkInt1",
                                                  "ChkInt2",
                                                  "ChkInt3",
                                                  "cmdLoadTest",
                                                  "lstTestIDs",
                                                  "cmdOperatorProgrammer",
                                                  "txtTestInstructions",
                                                  "cmdEnterPassword",
                                                  "chkCardInstalled",
                                                  "ChkProgStarted",
                                                  "ReadingsList"};
}

void MainWindowTest::TabOrderAndFocusAtOpen() {
  QFETCH(QString, password_line);
  QFETCH(QStringList, order);
  QVERIFY(fixture_.Start(kTests, password_line));
  QStringList visited;
  for (qsizetype i = 0; i < order.size(); ++i) {
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus != nullptr);
    visited << focus->objectName();
    QTest::keyClick(focus, Qt::Key_Tab);
  }
  QCOMPARE(visited, order);
}

void MainWindowTest::ClosingSavesNothing() {
  StationDir& dir = fixture_.dir();
  // A hash: a password in the clear would be written back as its hash at start.
  dir.WriteStation(kTests, password_hash::Hash(QStringLiteral("916")).Value());
  const QByteArray before = dir.Read("CommandsParams.ini");
  QVERIFY(fixture_.Start());
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtPA1")->setFocus();
  Control<TextBox>(w, "txtPA1")->setText(QStringLiteral("9"));
  w.close();
  QCOMPARE(dir.Read("CommandsParams.ini"), before);
}

void MainWindowTest::ClosingStoresTypedEdits() {
  QVERIFY(fixture_.Start(kTests, QStringLiteral("916")));
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtCommand(1)")->setText(QStringLiteral("OUTP OFF"));
  QVERIFY(w.close());
  QCOMPARE(fixture_.dir().Records()[0].CommandDetail1, QStringLiteral("OUTP OFF"));
}

void MainWindowTest::ClosingAsksWhenEditsCannotBeStored() {
  QVERIFY(fixture_.Start(kTests, QStringLiteral("916")));
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtCommand(1)")->setText(QStringLiteral("OUTP OFF"));

  // Another program holds the database locked past the station's busy timeout.
  sqlite3* other = nullptr;
  QCOMPARE(sqlite3_open(fixture_.dir().Path("Commands.db").toUtf8().constData(), &other),
           SQLITE_OK);
  QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  QVERIFY(!w.close());  // the question's first answer keeps the station open
  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
  QVERIFY(fixture_.station().dialogs.messages[0].text.contains(fixture_.dir().Path("Commands.db")));
  QCOMPARE(Control<TextBox>(w, "txtCommand(1)")->text(),
           QStringLiteral("OUTP OFF"));  // still there to store

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  QVERIFY(w.close());
  QCOMPARE(fixture_.dir().Records()[0].CommandDetail1, QStringLiteral("OUTP OFF"));
}

void MainWindowTest::ClosingShowsEditsOfARemovedTest() {
  QVERIFY(fixture_.Start(kTests, QStringLiteral("916")));
  QuarvilTest& w = fixture_.window();
  Control<TextBox>(w, "txtCommand(0)")->setText(QStringLiteral("VOLT 12"));
  fixture_.dir().ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'PSU-02'"));
  QVERIFY(w.close());
  QCOMPARE(fixture_.station().dialogs.messages.size(), 1);
  QVERIFY(fixture_.station().dialogs.messages[0].text.contains(QStringLiteral("PSU-02")));
  QVERIFY(fixture_.station().dialogs.messages[0].text.contains(QStringLiteral("VOLT 12")));
}

void MainWindowTest::LayoutsAreRepeatable() {
  QVERIFY(fixture_.Start(kTests, QStringLiteral("916")));
  QuarvilTest& w = fixture_.window();
  const QRect programmer_list = Control<SortedListBox>(w, "lstTestIDs")->geometry();
  w.ApplyOperatorMode();
  const QRect operator_list = Control<SortedListBox>(w, "lstTestIDs")->geometry();
  w.ApplyOperatorMode();
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->geometry(), operator_list);
  QCOMPARE(Control<QPushButton>(w, "cmdOperatorProgrammer")->text(), QStringLiteral("Operator"));
  w.ApplyProgrammerMode();
  w.ApplyProgrammerMode();
  QCOMPARE(Control<SortedListBox>(w, "lstTestIDs")->geometry(), programmer_list);
  QVERIFY(Control<TextBox>(w, "txtPA2")->isEnabled());
}

// What the start-up found wrong is shown once, said on standard error for whoever started the
// station from a terminal, and ends the station.
void MainWindowTest::FailedStartIsShownOnce() {
  StationDir dir;
  dir.WriteDatabase(kTests);
  RunningStation station(dir.Folder());
  QString failure;
  QObject::connect(&station.window(), &QuarvilTest::StartupFailed,
                   [&failure](const QString& message) { failure = message; });
  QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("was not found")));
  QVERIFY(!station.Start());
  QVERIFY2(failure.contains(dir.Path("CommandsParams.ini")), qPrintable(failure));
  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(station.dialogs.messages[0].text, failure);
  QCOMPARE(station.dialogs.messages[0].title, QStringLiteral("Quarvel Test cannot start"));
  QVERIFY(!dir.Exists("CommandsParams.ini"));
}

QTEST_MAIN(MainWindowTest)
#include "test_main_window.moc"
