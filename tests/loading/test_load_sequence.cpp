/*
 * Tests LoadSequence on its own. A test builds LoadInputs (mostly from Typical) and gives them,
 * with a BusPort and a RecordingSink, to a sequence, which it starts. It then compares the driver
 * calls the RecordingGpibBoard kept with the log lines, boxes and busy changes the sink kept. Load
 * runs through DirectBus, where the whole load finishes inside Start. LaterBus hands each batch of
 * calls to the event loop, which tests call order, Running and Stop when results come back later.
 * Failures are scripted by queuing statuses in board.next_statuses; the driver calls take them in
 * order.
 */
#include <QTest>
#include <QTimer>
#include <functional>

#include "LoadExpectations.h"
#include "core/bus/BusPort.h"
#include "core/loading/LoadSequence.h"
#include "core/text/TimeText.h"
#include "support/RecordingGpibBoard.h"

using namespace load_expectations;

namespace {

// Stands for the main window: keeps the actions log as the list shows it (newest on top), and
// every box shown with the number of driver calls made before it.
class RecordingSink : public LoadSink {
 public:
  // The board is held by reference only so that ShowError can count the driver calls made before
  // each box.
  explicit RecordingSink(const RecordingGpibBoard& board) : board_(board) {}

  // Prepending keeps log[0] as the newest line, the one the list shows on top.
  void InsertLogLine(const QString& line) override { log.prepend(line); }
  QTime CurrentTime() override { return now; }
  // The call count at the moment of each box shows where in the sequence the report came. on_box
  // lets a test act while the box counts as open.
  void ShowError(const QString& text) override {
    boxes << text;
    calls_before_box << board_.calls.size();
    if (on_box) on_box(text);
  }
  void BusBusy(bool busy) override { busy_changes << busy; }

  QStringList log;
  QStringList boxes;
  QList<qsizetype> calls_before_box;
  QList<bool> busy_changes;
  // A fixed clock lets the expected log lines be built with the same time the sequence wrote.
  QTime now = QTime(14, 5, 9);
  std::function<void(const QString&)> on_box;

 private:
  const RecordingGpibBoard& board_;
};

// Slots 1 to 3 on boards 0, 1, 2 with addresses 5, 6, 7; only slot 1 ticked; DMM-01 shown.
LoadInputs Typical() {
  LoadInputs inputs;
  inputs.test_id = QStringLiteral("DMM-01");
  inputs.command_lines = {QStringLiteral("*RST"), QStringLiteral("CONF:VOLT:DC")};
  // Each Slot is {selected, board_index, primary_address}, given as text the way the window's
  // boxes hold it.
  inputs.interface_slots = {LoadInputs::Slot{true, QStringLiteral("0"), QStringLiteral("5")},
                            LoadInputs::Slot{false, QStringLiteral("1"), QStringLiteral("6")},
                            LoadInputs::Slot{false, QStringLiteral("2"), QStringLiteral("7")}};
  inputs.card_installed = true;
  return inputs;
}

// Slot numbers start at 1 and the vector index at 0, so slot n sets index n-1. Only the first
// three slots are touched.
LoadInputs WithSlots(LoadInputs inputs, const QList<int>& selected) {
  for (int i = 0; i < 3; ++i) {
    inputs.interface_slots[static_cast<std::size_t>(i)].selected = selected.contains(i + 1);
  }
  return inputs;
}

// One load, run to its end on the board with the calls made at once.
struct Load {
  // board is declared before sink, so it is already built when sink takes its reference.
  explicit Load(LoadInputs inputs) : sink(board), inputs_(std::move(inputs)) {}
  bool Run() {
    DirectBus bus(board);
    LoadSequence sequence(inputs_, bus, sink);
    bool finished = false;
    // True only if the done callback ran and the sequence no longer runs. With DirectBus both must
    // hold as soon as Start returns.
    sequence.Start([&finished] { finished = true; });
    return finished && !sequence.Running();
  }

  RecordingGpibBoard board;
  RecordingSink sink;

 private:
  LoadInputs inputs_;
};

// Hands the calls on later, from the event loop, as the bus worker does.
class LaterBus : public BusPort {
 public:
  explicit LaterBus(GpibDriver& driver) : driver_(driver) {}
  void Run(BusCalls calls, std::function<void(BusOutcomes)> done) override {
    // Calls still waiting when the bus goes (the release at a load's end) go with it.
    QTimer::singleShot(0, &context_, [this, calls, done] {
      // An empty trace callback is passed, and the cancel predicate reads cancelled_.
      // StopMakesNoFurtherCall shows that no call goes out once cancelled_ is set.
      done(DirectBus::MakeCalls(calls, driver_, {}, [this] { return cancelled_; }));
    });
  }
  // This only sets the flag. It takes effect when the deferred batch runs.
  void CancelPending() override { cancelled_ = true; }

 private:
  GpibDriver& driver_;
  bool cancelled_ = false;
  QObject context_;
};

}  // namespace

// The Load Test sequence on its own: a recording board stands for the GPIB board, and the test
// for the window's log and message boxes.
class LoadSequenceTest : public QObject {
  Q_OBJECT
 private slots:
  void NoSlotSelectedShowsMessageOnly();
  void LogsEverySelectedSlotAndLoadsTheLast_data();
  void LogsEverySelectedSlotAndLoadsTheLast();
  void EmptyTestLogsBlanksAndSendsEmptyLines();
  void SendsTextAsCodePageBytes();
  void ReadsSlotBoxesAsRoundedNumbers_data();
  void ReadsSlotBoxesAsRoundedNumbers();
  void FailedCallsAreReportedAndSequenceGoesOn_data();
  void FailedCallsAreReportedAndSequenceGoesOn();
  void UnnamedErrorCodeLeavesOutIberrLine();
  void DriverNoteComesOnceBeforeTheFirstReport();
  void DriverThatCannotBeSetUpEndsTheLoad();
  void RefusesLoadThatCannotBeSentFaithfully_data();
  void RefusesLoadThatCannotBeSentFaithfully();
  void TraceProblemIsToldAfterTheLoad();
  void CallsGoOutLaterInTheSameOrder();
  void StopMakesNoFurtherCall();
};

void LoadSequenceTest::NoSlotSelectedShowsMessageOnly() {
  // With no slot ticked, the only effect is the one box: no log line and no driver call.
  Load load(WithSlots(Typical(), {}));
  QVERIFY(load.Run());
  QCOMPARE(load.sink.boxes, QStringList{"Error No Interface set."});
  QVERIFY(load.sink.log.isEmpty());
  QVERIFY(load.board.calls.isEmpty());
}

void LoadSequenceTest::LogsEverySelectedSlotAndLoadsTheLast_data() {
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<bool>("card_installed");
  QTest::addColumn<QList<int>>("blocks_from_top");
  QTest::addColumn<int>("board");  // -1: no driver call at all
  QTest::addColumn<int>("address");

  // blocks_from_top lists the ticked slots newest first. Every ticked slot gets a log block, but
  // only the highest one is loaded (board 2, address 7 for slots 1 and 3).
  QTest::newRow("slot 1") << QList<int>{1} << true << QList<int>{1} << 0 << 5;
  // With the card clear every block is still logged, but no call is made and the bus is never
  // marked busy.
  QTest::newRow("slot 2, card clear") << QList<int>{2} << false << QList<int>{2} << -1 << -1;
  QTest::newRow("slots 1 and 3") << QList<int>{1, 3} << true << QList<int>{3, 1} << 2 << 7;
  QTest::newRow("all slots") << QList<int>{1, 2, 3} << true << QList<int>{3, 2, 1} << 2 << 7;
  QTest::newRow("slots 1 and 2, card clear")
      << QList<int>{1, 2} << false << QList<int>{2, 1} << -1 << -1;
}

void LoadSequenceTest::LogsEverySelectedSlotAndLoadsTheLast() {
  QFETCH(QList<int>, selected);
  QFETCH(bool, card_installed);
  QFETCH(QList<int>, blocks_from_top);
  QFETCH(int, board);
  QFETCH(int, address);
  LoadInputs inputs = WithSlots(Typical(), selected);
  inputs.card_installed = card_installed;
  Load load(inputs);

  QVERIFY(load.Run());

  QStringList expected_log;
  for (const int slot : blocks_from_top) {
    expected_log << Block(slot, "DMM-01", "*RST", "CONF:VOLT:DC", load.sink.now);
  }
  QCOMPARE(load.sink.log, expected_log);
  QVERIFY(load.sink.boxes.isEmpty());
  const QList<Call>& calls = load.board.calls;
  if (board < 0) {
    QVERIFY(calls.isEmpty());
    QVERIFY(load.sink.busy_changes.isEmpty());
    return;
  }
  // One SendIFC on the board, then one Send per command line to that board and address, each ended
  // with kNLend.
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
  // One batch on the bus gives exactly one busy/idle pair.
  QCOMPARE(load.sink.busy_changes, (QList<bool>{true, false}));
}

void LoadSequenceTest::EmptyTestLogsBlanksAndSendsEmptyLines() {
  LoadInputs inputs = Typical();
  inputs.test_id.clear();
  inputs.command_lines = {QString(), QString()};
  Load load(inputs);
  QVERIFY(load.Run());
  // With no test id the header still names the interface and time. Each empty command line logs as
  // kBlanks and is still sent as an empty Send.
  QCOMPARE(load.sink.log.first(), "Input: Interface 1  " + LongTimeText(load.sink.now));
  QCOMPARE(load.sink.log.mid(1), (QStringList{kBlanks, kBlanks}));
  QCOMPARE(CallNames(load.board.calls), (QStringList{"SendIFC", "Send", "Send"}));
  QVERIFY(load.board.calls[1].bytes.isEmpty());
  QVERIFY(load.board.calls[2].bytes.isEmpty());
}

void LoadSequenceTest::SendsTextAsCodePageBytes() {
  LoadInputs inputs = Typical();
  inputs.command_lines[0] = QString::fromUtf8("DISP \"5 \u20AC \u00B5A\"");
  Load load(inputs);
  QVERIFY(load.Run());
  // The literal is split after \xB5 because "\xB5A" would read as a single hex escape. The log
  // keeps the original Unicode text while the bus gets code page bytes.
  QCOMPARE(load.board.calls[1].bytes, QByteArray("DISP \"5 \x80 \xB5"
                                                 "A\""));
  QCOMPARE(load.sink.log[1], kBlanks + QString::fromUtf8("DISP \"5 \u20AC \u00B5A\""));
}

void LoadSequenceTest::ReadsSlotBoxesAsRoundedNumbers_data() {
  QTest::addColumn<QString>("board_text");
  QTest::addColumn<QString>("address_text");
  QTest::addColumn<int>("board");
  QTest::addColumn<int>("address");
  // Leading spaces and exponents are accepted, and halves round to even: " 2.5" reads 2, and
  // "1.5e1" reads 15.
  QTest::newRow("halves to even, exponent") << " 2.5"
                                            << "1.5e1" << 2 << 15;
  QTest::newRow("1.5 and 0.5") << "1.5"
                               << "0.5" << 2 << 0;
  // Text that is not a number, or empty text, reads 0 instead of refusing the load.
  QTest::newRow("no number reads 0") << "x"
                                     << "" << 0 << 0;
}

void LoadSequenceTest::ReadsSlotBoxesAsRoundedNumbers() {
  QFETCH(QString, board_text);
  QFETCH(QString, address_text);
  QFETCH(int, board);
  QFETCH(int, address);
  LoadInputs inputs = Typical();
  inputs.interface_slots[0].board_index = board_text;
  inputs.interface_slots[0].primary_address = address_text;
  Load load(inputs);
  QVERIFY(load.Run());
  const QList<Call>& calls = load.board.calls;
  // Rounded values stay in range, so all three calls still go out.
  QCOMPARE(calls.size(), 3);
  QCOMPARE(calls[0].board, board);
  QCOMPARE(calls[2].board, board);
  QCOMPARE(calls[2].address, address);
}

void LoadSequenceTest::FailedCallsAreReportedAndSequenceGoesOn_data() {
  QTest::addColumn<QList<bool>>("fails");  // SendIFC, first Send, second Send
  QTest::addColumn<QStringList>("calls");

  QTest::newRow("SendIFC fails") << QList<bool>{true, false, false}
                                 << QStringList{"SendIFC", "ibonl", "Send", "Send"};
  QTest::newRow("first Send fails")
      << QList<bool>{false, true, false} << QStringList{"SendIFC", "Send", "ibonl", "Send"};
  QTest::newRow("second Send fails")
      << QList<bool>{false, false, true} << QStringList{"SendIFC", "Send", "Send", "ibonl"};
  QTest::newRow("every call fails")
      << QList<bool>{true, true, true}
      << QStringList{"SendIFC", "ibonl", "Send", "ibonl", "Send", "ibonl"};
}

void LoadSequenceTest::FailedCallsAreReportedAndSequenceGoesOn() {
  QFETCH(QList<bool>, fails);
  QFETCH(QStringList, calls);
  LoadInputs inputs = Typical();
  // Board "3" makes the board in each offline call show which board it took.
  inputs.interface_slots[0].board_index = QStringLiteral("3");
  Load load(inputs);
  // Status takes ibsta, iberr and ibcnt. This one produces the report "ibsta = &H8100 < ERR
  // CMPL>", "iberr = ENOL <No Listener>", "ibcnt = 0x3".
  const GpibStatus failed = Status(0x8000 | 0x0100, 2, 3);
  // A success that carries board bits and even TIMO is no failure: only ERR counts.
  const GpibStatus success = Status(0x4000 | 0x0100 | 0x0020, 6, 0);
  // The offline step's own failure is not looked at.
  const GpibStatus offline_failed = Status(0x8000, 4, 0);
  QStringList expected_reports;
  const QString texts[] = {"Error SendIFC.", "Error Sending Command Line.",
                           "Error Sending Command Line."};
  for (int i = 0; i < 3; ++i) {
    // Each call gets a status, and each failed call gets an extra status for the ibonl that
    // follows it. For "first Send fails" the queue is success, failed, offline_failed, success,
    // giving SendIFC, Send, ibonl, Send.
    load.board.next_statuses << (fails[i] ? failed : success);
    if (!fails[i]) continue;
    load.board.next_statuses << offline_failed;
    expected_reports << texts[i] +
                            "\r\nibsta = &H8100 < ERR CMPL>\r\niberr = ENOL <No Listener>"
                            "\r\nibcnt = 0x3";
  }

  QVERIFY(load.Run());

  QCOMPARE(CallNames(load.board.calls), calls);
  QCOMPARE(load.sink.boxes, expected_reports);
  // Each report is shown after its failed call and before the next call, the offline step.
  QList<qsizetype> offline_at;
  // The index of each ibonl must equal the call count when its box was shown. For "SendIFC fails"
  // the box comes after 1 call and the ibonl sits at index 1.
  for (int i = 0; i < load.board.calls.size(); ++i) {
    const Call& call = load.board.calls[i];
    if (call.name != "ibonl") continue;
    QCOMPARE(call.board, 3);    // unit descriptor: the board of the failed call
    QCOMPARE(call.address, 0);  // value: offline
    offline_at << i;
  }
  QCOMPARE(load.sink.calls_before_box, offline_at);
  // Failures do not touch the log: the header and the two command lines are all there.
  QCOMPARE(load.sink.log.size(), 3);
}

void LoadSequenceTest::UnnamedErrorCodeLeavesOutIberrLine() {
  Load load(Typical());
  // Code 8 has no name in the report, so the iberr line is left out, and ibcnt is shown in hex:
  // 500 is 0x1F4.
  load.board.next_statuses << Status(0x8000, 8, 500);
  QVERIFY(load.Run());
  QCOMPARE(load.sink.boxes,
           QStringList{"Error SendIFC.\r\nibsta = &H8000 < ERR>\r\nibcnt = 0x1F4"});
}

void LoadSequenceTest::DriverNoteComesOnceBeforeTheFirstReport() {
  Load load(Typical());
  load.board.setup_failure = QStringLiteral("The device file /dev/gpib0 does not exist.");
  const GpibStatus failed = Status(0x8000, 4, 0);
  // The {} entries go to the ibonl calls. The calls run SendIFC 0, ibonl 1, Send 2, ibonl 3, Send
  // 4, ibonl 5, so the reports come at 1, 3 and 5. The note comes once, also at 1, just before the
  // first report.
  load.board.next_statuses = {failed, {}, failed, {}, failed, {}};

  QVERIFY(load.Run());

  const QString report =
      "\r\nibsta = &H8000 < ERR>\r\niberr = EARG <Invalid argument>\r\nibcnt = 0x0";
  QCOMPARE(load.sink.boxes,
           (QStringList{"The device file /dev/gpib0 does not exist.", "Error SendIFC." + report,
                        "Error Sending Command Line." + report,
                        "Error Sending Command Line." + report}));
  QCOMPARE(load.sink.calls_before_box, (QList<qsizetype>{1, 1, 3, 5}));
}

void LoadSequenceTest::DriverThatCannotBeSetUpEndsTheLoad() {
  Load load(Typical());
  // Unlike the device file note, this failure stops the load after SendIFC. The note gains a line
  // saying so, and not even the ibonl goes out. The other queued statuses are never used.
  load.board.setup_failure = QStringLiteral("The GPIB library could not be loaded: gone.");
  const GpibStatus failed = Status(0x8000, 0, 0);
  load.board.next_statuses = {failed, failed, failed, failed, failed, failed};

  QVERIFY(load.Run());

  const QString report = "\r\nibsta = &H8000 < ERR>\r\niberr = EDVR <DOS Error>\r\nibcnt = 0x0";
  QCOMPARE(load.sink.boxes,
           (QStringList{"The GPIB library could not be loaded: gone.\r\nThis load makes no "
                        "further call on board 0.",
                        "Error SendIFC." + report}));
  QCOMPARE(CallNames(load.board.calls), QStringList{"SendIFC"});
}

void LoadSequenceTest::RefusesLoadThatCannotBeSentFaithfully_data() {
  QTest::addColumn<int>("field");  // 0, 1: board index, address of slot 1; 2, 3: command lines
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("card_installed");
  QTest::addColumn<QString>("message");  // empty: no message

  // Every refusal that shows a box ends with the same tail.
  const QString nothing_sent = QStringLiteral(", so nothing was sent to the instrument.");
  QTest::newRow("board index above range")
      << 0 << "70000" << true
      << "Interface 1: the Board Index \"70000\" is outside -32768..32767" + nothing_sent;
  QTest::newRow("address below range")
      << 1 << "-40000" << true
      << "Interface 1: the Primary Address \"-40000\" is outside -32768..32767" + nothing_sent;
  // 32767.5 rounds half to even to 32768, one past the range, and the message quotes the text as
  // typed.
  QTest::newRow("address rounding out of range")
      << 1 << "32767.5" << true
      << "Interface 1: the Primary Address \"32767.5\" is outside -32768..32767" + nothing_sent;
  // With the card clear an out of range value is only logged: no box and no call.
  QTest::newRow("out of range with card clear is only logged") << 0 << "1e9" << false << QString();
  QTest::newRow("command line 2 outside code page")
      << 3 << QString::fromUtf8("SENS:RES 5 k\u03A9") << true
      << QString::fromUtf8(
             "Command Line 2 holds the character \"\u03A9\" (U+03A9), which the "
             "station's code page cannot hold") +
             nothing_sent;
  // U+1F600 takes two UTF-16 units in a QString, yet the message names it as one character with a
  // single code point.
  QTest::newRow("command line 1 beyond the basic plane")
      << 2 << QString::fromUtf8("OK \U0001F600") << true
      << QString::fromUtf8(
             "Command Line 1 holds the character \"\U0001F600\" (U+1F600), which "
             "the station's code page cannot hold") +
             nothing_sent;
}

void LoadSequenceTest::RefusesLoadThatCannotBeSentFaithfully() {
  QFETCH(int, field);
  QFETCH(QString, text);
  QFETCH(bool, card_installed);
  QFETCH(QString, message);
  LoadInputs inputs = Typical();
  inputs.card_installed = card_installed;
  if (field == 0) inputs.interface_slots[0].board_index = text;
  if (field == 1) inputs.interface_slots[0].primary_address = text;
  // Fields 2 and 3 map to command_lines indexes 0 and 1.
  if (field >= 2) inputs.command_lines[static_cast<std::size_t>(field - 2)] = text;
  Load load(inputs);

  QVERIFY(load.Run());

  QVERIFY(load.board.calls.isEmpty());
  // A refused load still writes its three log lines, though nothing reaches the board.
  QCOMPARE(load.sink.log.size(), 3);
  QCOMPARE(load.sink.boxes, message.isEmpty() ? QStringList() : QStringList{message});
}

// A bus whose trace cannot be written says so once, when the load's calls and reports are done.
void LoadSequenceTest::TraceProblemIsToldAfterTheLoad() {
  RecordingGpibBoard board;
  RecordingSink sink(board);
  board.next_statuses = {Status(0x8000, 2, 0)};
  class TroubledTraceBus : public BusPort {
   public:
    explicit TroubledTraceBus(GpibDriver& driver) : driver_(driver) {}
    void Run(BusCalls calls, std::function<void(BusOutcomes)> done) override {
      // std::exchange hands back "trace full" once and leaves the string empty, so the problem
      // surfaces on the first batch only.
      done(DirectBus::MakeCalls(calls, driver_,
                                [this] { return std::exchange(problem_, QString()); }));
    }
    void CancelPending() override {}

   private:
    GpibDriver& driver_;
    QString problem_ = QStringLiteral("trace full");
  } bus(board);
  LoadSequence sequence(Typical(), bus, sink);
  // This bus makes its calls at once, so everything is checked right after Start; no done callback
  // is needed.
  sequence.Start({});
  QCOMPARE(sink.boxes.size(), 2);
  QVERIFY(sink.boxes[0].startsWith("Error SendIFC."));
  // The trace problem box comes after the SendIFC report, once the load's calls are done.
  QCOMPARE(sink.boxes[1], QStringLiteral("trace full"));
  QCOMPARE(CallNames(board.calls), (QStringList{"SendIFC", "ibonl", "Send", "Send"}));
}

void LoadSequenceTest::CallsGoOutLaterInTheSameOrder() {
  RecordingGpibBoard board;
  RecordingSink sink(board);
  // SendIFC succeeds and the first Send fails, so the box is expected after two calls.
  board.next_statuses = {{}, Status(0x8000, 2, 0)};
  LaterBus bus(board);
  LoadSequence sequence(Typical(), bus, sink);
  bool finished = false;
  sequence.Start([&finished] { finished = true; });
  // Start returns before any call with LaterBus, yet the log is already written.
  QVERIFY(sequence.Running());
  QCOMPARE(sink.log.size(), 3);  // logged at once, before any call
  QVERIFY(board.calls.isEmpty());

  // qWaitFor runs the event loop, which delivers the deferred batches, until the done callback
  // fires.
  QVERIFY(QTest::qWaitFor([&finished] { return finished; }));
  QCOMPARE(CallNames(board.calls), (QStringList{"SendIFC", "Send", "ibonl", "Send"}));
  QCOMPARE(sink.calls_before_box, QList<qsizetype>{2});
  // Two busy/idle pairs: the bus was taken twice, with the box shown between them.
  QCOMPARE(sink.busy_changes, (QList<bool>{true, false, true, false}));
}

// Closing the window during a load stops it: the call on the bus comes back, nothing follows.
void LoadSequenceTest::StopMakesNoFurtherCall() {
  RecordingGpibBoard board;
  RecordingSink sink(board);
  board.next_statuses = {Status(0x8000, 2, 0)};
  LaterBus bus(board);
  LoadSequence sequence(Typical(), bus, sink);
  bool finished = false;
  sequence.Start([&finished] { finished = true; });
  // Stop comes before the deferred batch runs. The batch then makes no call and shows no box, yet
  // the done callback still fires.
  sequence.Stop();
  QVERIFY(QTest::qWaitFor([&finished] { return finished; }));
  QVERIFY(board.calls.isEmpty());
  QVERIFY(sink.boxes.isEmpty());
}

QTEST_MAIN(LoadSequenceTest)
#include "test_load_sequence.moc"
