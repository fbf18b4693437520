#include "core/text/TimeText.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

#include <QSignalBlocker>
#include <QTest>

namespace {

using Call = RecordingGpibBoard::Call;

const QString kBlanks = QStringLiteral("         ");

// Slots 1 to 3 on boards 0, 1, 2 with addresses 5, 6, 7; the shown test is DMM-01.
void WriteStation(const StationDir& dir, bool card_installed) {
  dir.WriteDatabase({{"DMM-01", "*RST", "CONF:VOLT:DC", "Connect the leads"}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", card_installed ? "1" : "0"});
}

// Ticks exactly these slots, as only the program can when it ticks more than one.
void SelectSlots(QuarvilTest& w, const QList<int>& numbers) {
  for (const InterfaceSlot& slot : w.Slots()) {
    const QSignalBlocker blocker(slot.selection);
    slot.selection->setChecked(numbers.contains(slot.number));
  }
}

QStringList LogLines(const QuarvilTest& w) {
  QStringList lines;
  for (int i = 0; i < w.ReadingsList->count(); ++i) lines << w.ReadingsList->item(i)->text();
  return lines;
}

QStringList Block(int slot, const QString& id, const QString& line1, const QString& line2,
                  const QTime& time) {
  return {QStringLiteral("Input: Interface %1 ").arg(slot) + id + " " + LongTimeText(time),
          kBlanks + line1, kBlanks + line2};
}

QStringList CallNames(const QList<Call>& calls) {
  QStringList names;
  for (const Call& call : calls) names << call.name;
  return names;
}

GpibStatus Failure(int ibsta, int iberr, int ibcnt) {
  return {static_cast<std::int16_t>(ibsta), static_cast<std::int16_t>(iberr),
          static_cast<std::int16_t>(ibcnt)};
}

}  // namespace

// Load Test on the real main window, with a recording board in place of the GPIB board.
class LoadTestTest : public QObject {
  Q_OBJECT
 private slots:
  void WindowLoadMarksDriverSetupNotDone();
  void NoSlotSelectedShowsMessageOnly();
  void LogsEverySelectedSlotAndLoadsTheLast_data();
  void LogsEverySelectedSlotAndLoadsTheLast();
  void LogGrowsWithNewestBlockOnTop();
  void EmptyTestLogsBlanksAndSendsEmptyLines();
  void SendsShownTextAsCodePageBytes();
  void ReadsSlotBoxesAsRoundedNumbers();
  void FailedCallsAreReportedAndSequenceGoesOn_data();
  void FailedCallsAreReportedAndSequenceGoesOn();
  void RefusesLoadThatCannotBeSentFaithfully_data();
  void RefusesLoadThatCannotBeSentFaithfully();
  void NeverSendsLineChangedOutsideCodePageDuringReport();
};

void LoadTestTest::WindowLoadMarksDriverSetupNotDone() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station;
  QCOMPARE(station.board.setup_marks, 1);
  QVERIFY(station.Start());
  QCOMPARE(station.board.setup_marks, 1);
  QVERIFY(station.board.calls.isEmpty());
}

void LoadTestTest::NoSlotSelectedShowsMessageOnly() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  w.ChkInt1->setChecked(false);

  w.cmdLoadTest->click();

  QCOMPARE(station.dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& shown = station.dialogs.messages.first();
  QCOMPARE(shown.text, QStringLiteral("Error No Interface set."));
  QCOMPARE(shown.title, QStringLiteral("Error"));
  QCOMPARE(shown.buttons, MessageButtons::Ok);
  QCOMPARE(shown.icon, MessageIcon::Exclamation);
  QCOMPARE(w.ReadingsList->count(), 0);
  QVERIFY(station.board.calls.isEmpty());
}

void LoadTestTest::LogsEverySelectedSlotAndLoadsTheLast_data() {
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<bool>("card_installed");
  QTest::addColumn<QList<int>>("blocks_from_top");
  QTest::addColumn<int>("board");  // -1: no driver call at all
  QTest::addColumn<int>("address");

  QTest::newRow("slot 1") << QList<int>{1} << true << QList<int>{1} << 0 << 5;
  QTest::newRow("slot 2, card clear") << QList<int>{2} << false << QList<int>{2} << -1 << -1;
  QTest::newRow("slots 1 and 3") << QList<int>{1, 3} << true << QList<int>{3, 1} << 2 << 7;
  QTest::newRow("all slots") << QList<int>{1, 2, 3} << true << QList<int>{3, 2, 1} << 2 << 7;
  QTest::newRow("slots 1 and 2, card clear")
      << QList<int>{1, 2} << false << QList<int>{2, 1} << -1 << -1;
}

void LoadTestTest::LogsEverySelectedSlotAndLoadsTheLast() {
  QFETCH(QList<int>, selected);
  QFETCH(bool, card_installed);
  QFETCH(QList<int>, blocks_from_top);
  QFETCH(int, board);
  QFETCH(int, address);

  StationDir dir;
  WriteStation(dir, card_installed);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  SelectSlots(w, selected);

  w.cmdLoadTest->click();

  QStringList expected_log;
  for (const int slot : blocks_from_top) {
    expected_log << Block(slot, "DMM-01", "*RST", "CONF:VOLT:DC", station.dialogs.now);
  }
  QCOMPARE(LogLines(w), expected_log);
  QVERIFY(station.dialogs.messages.isEmpty());
  const QList<Call>& calls = station.board.calls;
  if (board < 0) {
    QVERIFY(calls.isEmpty());
    return;
  }
  QCOMPARE(CallNames(calls), (QStringList{"SendIFC", "Send", "Send"}));
  QCOMPARE(calls[0].board, board);
  const QByteArray lines[] = {"*RST", "CONF:VOLT:DC"};
  for (int i = 0; i < 2; ++i) {
    const Call& send = calls[i + 1];
    QCOMPARE(send.board, board);
    QCOMPARE(send.address, address);
    QCOMPARE(send.bytes, lines[i]);
    QCOMPARE(send.end_mode, GpibDriver::kNLend);
  }
}

void LoadTestTest::LogGrowsWithNewestBlockOnTop() {
  StationDir dir;
  WriteStation(dir, false);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  const QTime first(9, 15, 0);
  const QTime second(16, 45, 30);

  station.dialogs.now = first;
  w.cmdLoadTest->click();
  station.dialogs.now = second;
  w.txtTestId->setText(QStringLiteral("PSU-02"));
  w.txtCommand[0]->setText(QStringLiteral("VOLT 5"));
  w.txtCommand[1]->setText(QStringLiteral("OUTP ON"));
  SelectSlots(w, {3});
  w.cmdLoadTest->click();

  QCOMPARE(LogLines(w), Block(3, "PSU-02", "VOLT 5", "OUTP ON", second) +
                            Block(1, "DMM-01", "*RST", "CONF:VOLT:DC", first));
}

void LoadTestTest::EmptyTestLogsBlanksAndSendsEmptyLines() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  w.txtTestId->clear();
  w.txtCommand[0]->clear();
  w.txtCommand[1]->clear();

  w.cmdLoadTest->click();

  QCOMPARE(LogLines(w).first(), "Input: Interface 1  " + LongTimeText(station.dialogs.now));
  QCOMPARE(LogLines(w).mid(1), (QStringList{kBlanks, kBlanks}));
  QCOMPARE(CallNames(station.board.calls), (QStringList{"SendIFC", "Send", "Send"}));
  QVERIFY(station.board.calls[1].bytes.isEmpty());
  QVERIFY(station.board.calls[2].bytes.isEmpty());
}

void LoadTestTest::SendsShownTextAsCodePageBytes() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  // Typed but not yet stored: Load Test takes the text as shown.
  w.txtCommand[0]->setText(QString::fromUtf8("DISP \"5 \u20AC \u00B5A\""));

  w.cmdLoadTest->click();

  QCOMPARE(station.board.calls[1].bytes, QByteArray("DISP \"5 \x80 \xB5" "A\""));
  QCOMPARE(LogLines(w)[1], kBlanks + QString::fromUtf8("DISP \"5 \u20AC \u00B5A\""));
}

void LoadTestTest::ReadsSlotBoxesAsRoundedNumbers() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  w.txtBI1->setText(QStringLiteral(" 2.5"));
  w.txtPA1->setText(QStringLiteral("1.5e1"));

  w.cmdLoadTest->click();

  const QList<Call>& calls = station.board.calls;
  QCOMPARE(calls.size(), 3);
  QCOMPARE(calls[0].board, 2);
  QCOMPARE(calls[2].board, 2);
  QCOMPARE(calls[2].address, 15);
}

void LoadTestTest::FailedCallsAreReportedAndSequenceGoesOn_data() {
  QTest::addColumn<QList<bool>>("fails");  // SendIFC, first Send, second Send
  QTest::addColumn<QStringList>("calls");

  QTest::newRow("SendIFC fails") << QList<bool>{true, false, false}
                                 << QStringList{"SendIFC", "ibonl", "Send", "Send"};
  QTest::newRow("first Send fails") << QList<bool>{false, true, false}
                                    << QStringList{"SendIFC", "Send", "ibonl", "Send"};
  QTest::newRow("second Send fails") << QList<bool>{false, false, true}
                                     << QStringList{"SendIFC", "Send", "Send", "ibonl"};
  QTest::newRow("every call fails")
      << QList<bool>{true, true, true}
      << QStringList{"SendIFC", "ibonl", "Send", "ibonl", "Send", "ibonl"};
}

void LoadTestTest::FailedCallsAreReportedAndSequenceGoesOn() {
  QFETCH(QList<bool>, fails);
  QFETCH(QStringList, calls);

  StationDir dir;
  WriteStation(dir, true);
  RunningStation station;
  QVERIFY(station.Start());
  const GpibStatus failed = Failure(0x8000 | 0x0100, 2, 3);
  // A success that carries board bits and even TIMO is no failure: only ERR counts.
  const GpibStatus success = Failure(0x4000 | 0x0100 | 0x0020, 6, 0);
  QStringList expected_reports;
  const QString texts[] = {"Error SendIFC.", "Error Sending Command Line.",
                           "Error Sending Command Line."};
  for (int i = 0; i < 3; ++i) {
    station.board.next_statuses << (fails[i] ? failed : success);
    if (!fails[i]) continue;
    station.board.next_statuses << GpibStatus{};  // the ibonl after the report
    expected_reports << texts[i] + "\r\nibsta = &H8100 < ERR CMPL>\r\niberr = ENOL <No Listener>"
                                   "\r\nibcnt = 0x3";
  }
  // Each report is shown before the sequence makes its next call.
  QList<qsizetype> calls_while_shown;
  station.dialogs.on_message = [&](const ScriptedDialogs::Shown&) {
    calls_while_shown << station.board.calls.size();
  };

  station.window().cmdLoadTest->click();

  QCOMPARE(CallNames(station.board.calls), calls);
  QStringList reports;
  for (const ScriptedDialogs::Shown& shown : station.dialogs.messages) {
    QCOMPARE(shown.title, QStringLiteral("Error"));
    QCOMPARE(shown.icon, MessageIcon::Exclamation);
    reports << shown.text;
  }
  QCOMPARE(reports, expected_reports);
  for (int i = 0; i < station.board.calls.size(); ++i) {
    const Call& call = station.board.calls[i];
    if (call.name != "ibonl") continue;
    QCOMPARE(call.board, 0);    // unit descriptor
    QCOMPARE(call.address, 0);  // value
    QVERIFY(calls_while_shown.contains(i));
  }
  QCOMPARE(station.window().ReadingsList->count(), 3);
}

void LoadTestTest::RefusesLoadThatCannotBeSentFaithfully_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("card_installed");
  QTest::addColumn<QString>("message");  // empty: no message

  const QString nothing_sent = QStringLiteral(", so nothing was sent to the instrument.");
  QTest::newRow("board index above range")
      << "txtBI1" << "70000" << true
      << "Interface 1: the Board Index \"70000\" is outside -32768..32767" + nothing_sent;
  QTest::newRow("address below range")
      << "txtPA1" << "-40000" << true
      << "Interface 1: the Primary Address \"-40000\" is outside -32768..32767" + nothing_sent;
  QTest::newRow("address rounding out of range")
      << "txtPA1" << "32767.5" << true
      << "Interface 1: the Primary Address \"32767.5\" is outside -32768..32767" + nothing_sent;
  QTest::newRow("out of range with card clear is only logged")
      << "txtBI1" << "1e9" << false << QString();
  QTest::newRow("command line 2 outside code page")
      << "txtCommand(1)" << QString::fromUtf8("SENS:RES 5 k\u03A9") << true
      << QString::fromUtf8("Command Line 2 holds the character \"\u03A9\" (U+03A9), which the "
                           "station's code page cannot hold") + nothing_sent;
  QTest::newRow("command line 1 beyond the basic plane")
      << "txtCommand(0)" << QString::fromUtf8("OK \U0001F600") << true
      << QString::fromUtf8("Command Line 1 holds the character \"\U0001F600\" (U+1F600), which "
                           "the station's code page cannot hold") + nothing_sent;
}

void LoadTestTest::RefusesLoadThatCannotBeSentFaithfully() {
  QFETCH(QString, box);
  QFETCH(QString, text);
  QFETCH(bool, card_installed);
  QFETCH(QString, message);

  StationDir dir;
  WriteStation(dir, card_installed);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  auto* text_box = w.findChild<TextBox*>(box);
  QVERIFY(text_box);
  text_box->setText(text);

  w.cmdLoadTest->click();

  QVERIFY(station.board.calls.isEmpty());
  QCOMPARE(w.ReadingsList->count(), 3);
  if (message.isEmpty()) {
    QVERIFY(station.dialogs.messages.isEmpty());
    return;
  }
  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(station.dialogs.messages[0].text, message);
  QCOMPARE(station.dialogs.messages[0].title, QStringLiteral("Error"));
}

void LoadTestTest::NeverSendsLineChangedOutsideCodePageDuringReport() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station;
  QVERIFY(station.Start());
  QuarvilTest& w = station.window();
  station.board.next_statuses = {Failure(0x8000, 7, 0)};
  station.dialogs.on_message = [&w](const ScriptedDialogs::Shown&) {
    w.txtCommand[1]->setText(QString::fromUtf8("CONF:RES 1 M\u03A9"));
  };

  w.cmdLoadTest->click();

  QCOMPARE(CallNames(station.board.calls), (QStringList{"SendIFC", "ibonl", "Send"}));
  QCOMPARE(station.board.calls[2].bytes, QByteArray("*RST"));
  QCOMPARE(station.dialogs.messages.size(), 2);
  QVERIFY(station.dialogs.messages[1].text.startsWith(
      QString::fromUtf8("Command Line 2 holds the character \"\u03A9\" (U+03A9)")));
}

QTEST_MAIN(LoadTestTest)
#include "test_load_test.moc"
