// The adapter boards through the station's own driver code, against stand-ins of ours: a "++"
// adapter model behind a TCP server on 127.0.0.1 or a pseudo-terminal, and a LAN instrument's
// socket. Driver calls are made on a thread of their own, as the bus worker makes them, while the
// stand-ins answer on the test's thread.

#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

#include "PlusPlusStandIn.h"
#include "StandInEndpoints.h"
#include "core/bus/BoardKind.h"
#include "core/bus/BusPort.h"
#include "core/bus/GpibDriver.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/explorer/BusExplorer.h"
#include "support/CallThread.h"
#include "support/DriverCall.h"
#include "support/Must.h"

namespace {

// The instrument address every Send and every LoadEvents line uses.
constexpr int kAddress = 7;
// iberr codes as linux-gpib numbers them: ENEB, no such board, for an adapter that cannot be
// reached, and EABO, operation aborted, for a time-out.
constexpr std::int16_t kEneb = 7;
constexpr std::int16_t kEabo = 6;

using Call = DriverCall;

// The stand-ins answer at once: an AR488 board need not wait for an Arduino to start. Every
// other wait is the station's.
constexpr AdapterWaits kStandInWaits{.ar488_start_ms = 10};

// Finds a standard board kind by name, built with the given adapter waits; an unknown name ends
// the whole run through qFatal, so a caller never gets an empty kind.
BoardKind Kind(const QString& name, const AdapterWaits& waits = {}) {
  for (const BoardKind& kind : StandardBoardKinds({.adapters = waits})) {
    if (kind.name == name) return kind;
  }
  qFatal("no board kind %s", qPrintable(name));
}

// A board of a kind, made on the test's thread as the station makes it at start-up, used and
// destroyed on the worker.
class Board {
 public:
  // Parses the arguments as the board table would, failing the test if they do not parse, and
  // makes the driver for board 2, the number every call below passes and every note names.
  Board(CallThread* worker, const QString& kind, const QString& args,
        const AdapterWaits& waits = kStandInWaits)
      : worker_(worker), driver_(Must(Kind(kind, waits).read(args)).make(2)) {}
  // The driver is used only on the worker, so it is destroyed there too, before the Board goes.
  ~Board() {
    worker_->Run([this] { driver_.reset(); });
  }

  Call SendIFC() {
    return Make([this] { driver_->SendIFC(2); });
  }
  // NLend adds a newline sent with EOI, so the driver counts one byte more than it is given:
  // "*RST" gives an ibcnt of 5.
  Call Send(const QByteArray& bytes) {
    return Make([&] { driver_->Send(2, kAddress, bytes, GpibDriver::kNLend); });
  }
  // One action of the bus tools, made as they make it.
  ExplorerOutcome Act(ExplorerAction::Kind kind, int address = 0, const QString& text = {}) {
    ExplorerAction action;
    action.kind = kind;
    action.board = 2;
    action.address = static_cast<std::int16_t>(address);
    action.text = text;
    ExplorerOutcome outcome;
    // The explorer's calls are built, made against this driver and turned into an outcome all on
    // the worker, in one Run.
    worker_->Run([&] {
      const BusCalls calls = ExplorerCalls(action).Value();
      outcome = ReadOutcome(action, calls, DirectBus::MakeCalls(calls, *driver_));
    });
    return outcome;
  }
  // Load Test's calls: interface clear, then both command lines.
  QList<Call> Load(const QByteArray& line1, const QByteArray& line2) {
    // The three calls come back in order, so callers find the interface clear at index 0 and the
    // two lines at 1 and 2.
    return {SendIFC(), Send(line1), Send(line2)};
  }

 private:
  // Each call is made on the worker against this driver; the tests check the ibsta, iberr, ibcnt
  // and note of the Call it returns.
  Call Make(const std::function<void()>& call) { return MakeCall(*worker_, *driver_, call); }

  CallThread* worker_;
  std::unique_ptr<GpibDriver> driver_;
};

QString Data(const QByteArray& line) {
  // The event for one line as the model renders it: the line, the newline NLend adds, and EOI
  // after that newline; "*RST" gives "DATA *RST\n<EOI>".
  return QStringLiteral("DATA ") + PlusPlusStandIn::Rendered(line + '\n', true);
}

// What linux-gpib puts on the bus for Load Test's calls to the instrument at kAddress.
QStringList LoadEvents(const QByteArray& line1, const QByteArray& line2) {
  // One interface clear, then each Send addresses the instrument to listen again before its data,
  // so LISTEN appears twice.
  return {QStringLiteral("IFC"), QStringLiteral("LISTEN %1").arg(kAddress), Data(line1),
          QStringLiteral("LISTEN %1").arg(kAddress), Data(line2)};
}

// A loopback port that had a listener a moment ago, so a connection to it is refused.
quint16 RefusingPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();  // closed when it goes, so nothing listens there
}

}  // namespace

class TestAdapters : public QObject {
  Q_OBJECT

 private slots:
  void LoadPutsLinuxGpibsBusEventsOnTheBus_data();
  void LoadPutsLinuxGpibsBusEventsOnTheBus();
  void LanInstrumentGetsTheLinesAlone();
  void CommandLineIsDataWhateverItHolds_data();
  void CommandLineIsDataWhateverItHolds();
  void UnreachableAdapterFailsWithNote_data();
  void UnreachableAdapterFailsWithNote();
  void AdapterThatNeverReadsTimesOut_data();
  void AdapterThatNeverReadsTimesOut();
  void DroppedConnectionIsOpenedAgainAtTheNextLoad();
  void BoardTableArguments_data();
  void BoardTableArguments();
  void ExplorerFindsAndTalksToInstruments_data();
  void ExplorerFindsAndTalksToInstruments();
  void ExplorerOnALanInstrument();
  void SlotNotes_data();
  void SlotNotes();

 private:
  CallThread worker_;
};

void TestAdapters::LoadPutsLinuxGpibsBusEventsOnTheBus_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("args");  // with the server's {port} or the terminal's {device}
  QTest::addColumn<int>("firmware");
  const int prologix = static_cast<int>(PlusPlusStandIn::Firmware::kPrologix);
  const int ar488 = static_cast<int>(PlusPlusStandIn::Firmware::kAr488);
  QTest::newRow("prologix-tcp") << QStringLiteral("prologix-tcp")
                                << QStringLiteral("127.0.0.1:{port}") << prologix;
  QTest::newRow("prologix-tcp by host name")
      << QStringLiteral("prologix-tcp") << QStringLiteral("localhost:{port}") << prologix;
  QTest::newRow("prologix-serial")
      << QStringLiteral("prologix-serial") << QStringLiteral("{device}") << prologix;
  QTest::newRow("ar488-serial") << QStringLiteral("ar488-serial") << QStringLiteral("{device}")
                                << ar488;
  QTest::newRow("ar488-serial at 9600 baud")
      << QStringLiteral("ar488-serial") << QStringLiteral("{device} 9600") << ar488;
}

void TestAdapters::LoadPutsLinuxGpibsBusEventsOnTheBus() {
  QFETCH(QString, kind);
  QFETCH(QString, args);
  QFETCH(int, firmware);
  PlusPlusStandIn adapter(static_cast<PlusPlusStandIn::Firmware>(firmware));
  // Both endpoints are made for every row, though each row drives just one; the serial rows
  // therefore expect no TCP connection.
  StandInServer server(&adapter);
  StandInTerminal terminal(&adapter);
  const bool serial = kind.endsWith(QStringLiteral("-serial"));
  // Placeholders filled per row: the TCP rows get the server's system-chosen port, the serial rows
  // the pseudo-terminal's device path.
  args.replace(QStringLiteral("{port}"), QString::number(server.port()));
  args.replace(QStringLiteral("{device}"), terminal.device());
  const QByteArray line1 = "*RST";
  const QByteArray line2 = "VOLT 1.5;CURR 0.2";

  Board board(&worker_, kind, args);
  const QList<Call> calls = board.Load(line1, line2);
  // Two loads on one connection: the adapter is set up once, and the second finds it set up.
  const QList<Call> again = board.Load(line1, line2);

  // Exact equality: two copies of the load's events, in order, and no other event, such as an
  // EEPROM write or a TALK, from the adapter's set-up.
  QTRY_COMPARE(adapter.events(), LoadEvents(line1, line2) + LoadEvents(line1, line2));
  for (const Call& call : calls + again) QCOMPARE(call.ibsta, 0x0120);  // CMPL and CIC
  // The interface clear moves no bytes; "*RST" is 4 bytes and "VOLT 1.5;CURR 0.2" 17, each counted
  // with its newline.
  QCOMPARE(calls[0].ibcnt, 0);
  QCOMPARE(calls[1].ibcnt, line1.size() + 1);
  QCOMPARE(calls[2].ibcnt, line2.size() + 1);
  QVERIFY(calls[2].note.isEmpty());
  // Over TCP both loads share the one connection.
  QCOMPARE(server.connections(), serial ? 0 : 1);
}

void TestAdapters::ExplorerFindsAndTalksToInstruments_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("args");
  QTest::addColumn<int>("firmware");
  const int prologix = static_cast<int>(PlusPlusStandIn::Firmware::kPrologix);
  const int ar488 = static_cast<int>(PlusPlusStandIn::Firmware::kAr488);
  QTest::newRow("prologix-tcp") << QStringLiteral("prologix-tcp")
                                << QStringLiteral("127.0.0.1:{port}") << prologix;
  QTest::newRow("prologix-serial")
      << QStringLiteral("prologix-serial") << QStringLiteral("{device}") << prologix;
  QTest::newRow("ar488-serial") << QStringLiteral("ar488-serial") << QStringLiteral("{device}")
                                << ar488;
}

void TestAdapters::ExplorerFindsAndTalksToInstruments() {
  using Kind = ExplorerAction::Kind;
  QFETCH(QString, kind);
  QFETCH(QString, args);
  QFETCH(int, firmware);
  // Instruments only at 5 and 7, so address 9 has nothing to poll below.
  PlusPlusStandIn adapter(static_cast<PlusPlusStandIn::Firmware>(firmware), {5, 7});
  StandInServer server(&adapter);
  StandInTerminal terminal(&adapter);
  args.replace(QStringLiteral("{port}"), QString::number(server.port()));
  args.replace(QStringLiteral("{device}"), terminal.device());
  Board board(&worker_, kind, args);

  const ExplorerOutcome scan = board.Act(Kind::kScan);
  QVERIFY2(scan.ok, qPrintable(scan.report.join('\n')));
  // One record per instrument found, board then address, tab-separated.
  QCOMPARE(scan.records, (QStringList{"2\t5", "2\t7"}));
  QVERIFY(!adapter.events().contains(QStringLiteral("DATA *IDN?\\n<EOI>")));  // a scan asks none

  const ExplorerOutcome identify = board.Act(Kind::kIdentify, 7);
  QCOMPARE(identify.records, QStringList{"2\t7\tStand-in,++ instrument,7,1.0"});

  // Writing "*IDN?" to 5 leaves its answer waiting, which sets MAV, 16 or 0x10, in the status
  // byte; after the device clear the next poll reads 0.
  QVERIFY(board.Act(Kind::kWrite, 5, QStringLiteral("*IDN?")).ok);
  QCOMPARE(board.Act(Kind::kPoll, 5).records, QStringList{"16\t0x10"});  // MAV: an answer waits
  QVERIFY(board.Act(Kind::kClear, 5).ok);
  QCOMPARE(board.Act(Kind::kPoll, 5).records, QStringList{"0\t0x00"});
  QVERIFY(adapter.events().contains(QStringLiteral("CLEAR 5")));

  // Nothing to read, and no instrument to poll: the adapter's silence is a read time-out.
  for (const ExplorerOutcome& timed_out : {board.Act(Kind::kRead, 5), board.Act(Kind::kPoll, 9)}) {
    QVERIFY(!timed_out.ok);
    // The report's second line carries the status with TIMO, its third the error.
    QVERIFY(timed_out.report.value(1).contains(QStringLiteral("TIMO")));
    QCOMPARE(timed_out.report.value(2), QStringLiteral("iberr = EABO <Op. aborted>"));
  }
  // A query's record is the answer alone, without the board and address columns that identify
  // gives.
  QCOMPARE(board.Act(Kind::kQuery, 7, QStringLiteral("*IDN?")).records,
           QStringList{"Stand-in,++ instrument,7,1.0"});
}

void TestAdapters::ExplorerOnALanInstrument() {
  using Kind = ExplorerAction::Kind;
  // With no model the server is the LAN instrument; a 1000 ms time-out bounds the failing read
  // below to a second instead of the default 3000 ms.
  StandInServer instrument(nullptr);
  Board board(&worker_, QStringLiteral("scpi-socket"),
              QStringLiteral("127.0.0.1:%1").arg(instrument.port()),
              AdapterWaits{.timeout_ms = 1000, .ar488_start_ms = 10});

  // The one instrument at the socket, found at the first address asked.
  QCOMPARE(board.Act(Kind::kScan).records, QStringList{"2\t1"});
  QCOMPARE(board.Act(Kind::kQuery, 1, QStringLiteral("*IDN?")).records,
           QStringList{"Stand-in,LAN instrument,0,1.0"});
  // Nothing has been asked since the query's answer was read, so the instrument sends nothing and
  // the read ends in a time-out, reported as EABO.
  const ExplorerOutcome read = board.Act(Kind::kRead, 1);
  QVERIFY(!read.ok);
  QCOMPARE(read.report.value(2), QStringLiteral("iberr = EABO <Op. aborted>"));

  // A raw SCPI socket has no device clear or serial poll, so both are refused with ECAP.
  for (const ExplorerOutcome& refused : {board.Act(Kind::kClear, 1), board.Act(Kind::kPoll, 1)}) {
    QVERIFY(!refused.ok);
    QCOMPARE(refused.report.value(2), QStringLiteral("iberr = ECAP <No capability>"));
    QVERIFY(refused.report.last().contains(QStringLiteral("raw SCPI socket has no")));
  }
}

void TestAdapters::LanInstrumentGetsTheLinesAlone() {
  StandInServer instrument(nullptr);
  Board board(&worker_, QStringLiteral("scpi-socket"),
              QStringLiteral("127.0.0.1:%1").arg(instrument.port()));

  const Call ifc = board.SendIFC();
  // Only CMPL, without the CIC bit the "++" boards report in 0x0120.
  QCOMPARE(ifc.ibsta, 0x0100);
  // Runs the test thread's events once, so that a connection, had the interface clear opened one,
  // would be accepted and counted.
  QCoreApplication::processEvents();
  QCOMPARE(instrument.connections(), 0);  // interface clear has no meaning on a socket

  const Call first = board.Send("*RST");
  const Call second = board.Send("VOLT 1.5;CURR 0.2");
  // The instrument gets each line with its newline and nothing else, no "++" command among them.
  QTRY_COMPARE(instrument.received(), QByteArray("*RST\nVOLT 1.5;CURR 0.2\n"));
  QCOMPARE(first.ibsta, 0x0100);
  QCOMPARE(first.ibcnt, 5);
  // 17 bytes of text plus the newline.
  QCOMPARE(second.ibcnt, 18);
  // Both lines went over the connection opened by the first Send.
  QCOMPARE(instrument.connections(), 1);
}

void TestAdapters::CommandLineIsDataWhateverItHolds_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QByteArray>("line");
  QByteArray every_byte;
  // Every byte value from 0 to 255, so CR, LF, ESC and "+" all appear in one line.
  for (int byte = 0; byte < 256; ++byte) every_byte.append(static_cast<char>(byte));
  const QList<std::pair<const char*, QByteArray>> lines = {
      {"a line beginning with ++", "++savecfg 1"},
      {"an adapter command", "++ifc"},
      {"++ alone", "++"},
      {"a lone +", "+"},
      {"+ inside numbers", "VOLT +5.0E+00;CURR +1.0E-01"},
      {"+, ESC and a raw 0x1B", "SYST:TEXT \"+ESC\x1B++addr 3\""},
      {"a raw 0x1B first", "\x1B++mode 0"},
      {"two ESC bytes", "\x1B\x1B"},
      {"CR inside", "OUTP ON\r++auto 1"},
      {"LF inside", "OUTP ON\n++eos 0"},
      {"CR LF at the end", "*CLS\r\n"},
      {"empty", ""},
      {"every byte", every_byte},
  };
  // Only Prologix boards, over TCP and over serial.
  for (const char* kind : {"prologix-tcp", "prologix-serial"}) {
    for (const auto& [name, line] : lines) {
      QTest::addRow("%s: %s", kind, name) << QString::fromLatin1(kind) << line;
    }
  }
}

void TestAdapters::CommandLineIsDataWhateverItHolds() {
  QFETCH(QString, kind);
  QFETCH(QByteArray, line);
  PlusPlusStandIn adapter(PlusPlusStandIn::Firmware::kPrologix);
  StandInServer server(&adapter);
  StandInTerminal terminal(&adapter);
  const QString args = kind == QStringLiteral("prologix-serial")
                           ? terminal.device()
                           : QStringLiteral("127.0.0.1:%1").arg(server.port());
  Board board(&worker_, kind, args);

  // A plain second line follows, so a byte of the first taken as a command, or an escape left
  // open, would show as events other than the two DATA lines.
  const QList<Call> calls = board.Load(line, "*OPC");
  QTRY_COMPARE(adapter.events(), LoadEvents(line, "*OPC"));
  QCOMPARE(calls[1].ibsta, 0x0120);
  // For the every-byte line that is 256 plus the newline, 257.
  QCOMPARE(calls[1].ibcnt, static_cast<std::int16_t>(line.size() + 1));
}

void TestAdapters::UnreachableAdapterFailsWithNote_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("args");
  QTest::addColumn<QStringList>("note_holds");
  // Read once when the rows are made, so both TCP rows use the same refused port.
  const QString refused = QStringLiteral("127.0.0.1:%1").arg(RefusingPort());
  QTest::newRow("prologix-tcp, connection refused")
      << QStringLiteral("prologix-tcp") << refused
      << QStringList{QStringLiteral("Board 2 is the Prologix GPIB-ETHERNET at ") + refused,
                     QStringLiteral("could not be reached: Connection refused.")};
  QTest::newRow("scpi-socket, connection refused")
      << QStringLiteral("scpi-socket") << refused
      << QStringList{QStringLiteral("Board 2 is the LAN instrument at ") + refused,
                     QStringLiteral("could not be reached: Connection refused.")};
  QTest::newRow("prologix-serial, no such device")
      << QStringLiteral("prologix-serial") << QStringLiteral("/dev/serial/by-id/no-such-adapter")
      << QStringList{QStringLiteral(
                         "Board 2 is the Prologix GPIB-USB at /dev/serial/by-id/no-such-adapter"),
                     QStringLiteral("could not be opened: "),
                     QStringLiteral("(is the adapter plugged in?")};
  QTest::newRow("ar488-serial, not a terminal")
      << QStringLiteral("ar488-serial") << QStringLiteral("/dev/null")
      << QStringList{QStringLiteral("Board 2 is the AR488 at /dev/null"),
                     QStringLiteral("could not be opened: ")};
}

void TestAdapters::UnreachableAdapterFailsWithNote() {
  QFETCH(QString, kind);
  QFETCH(QString, args);
  QFETCH(QStringList, note_holds);
  Board board(&worker_, kind, args);

  for (int load = 0; load < 2; ++load) {  // each load tries again
    const Call call = board.Send("*RST");
    QCOMPARE(call.ibsta, 0x8100);  // ERR, CMPL
    // ENEB, with no byte counted as sent.
    QCOMPARE(call.iberr, kEneb);
    QCOMPARE(call.ibcnt, 0);
    for (const QString& part : note_holds)
      QVERIFY2(call.note.contains(part), qPrintable(call.note));
    QVERIFY2(!call.note.endsWith(QStringLiteral(": .")), qPrintable(call.note));  // a reason
  }
}

void TestAdapters::AdapterThatNeverReadsTimesOut_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("adapter_name");
  QTest::addColumn<int>("bytes");
  QTest::addColumn<bool>("answered_before");
  // A small line fits the system's buffers, so only the adapter's silence shows; a large one is
  // more than they hold, so the write itself must wait for the reader.
  QTest::newRow("prologix-tcp, small line")
      << QStringLiteral("prologix-tcp") << QStringLiteral("Prologix GPIB-ETHERNET") << 5 << false;
  QTest::newRow("prologix-tcp, more than the buffers hold")
      << QStringLiteral("prologix-tcp") << QStringLiteral("Prologix GPIB-ETHERNET")
      << 32 * 1024 * 1024 << false;
  QTest::newRow("prologix-serial, small line")
      << QStringLiteral("prologix-serial") << QStringLiteral("Prologix GPIB-USB") << 5 << false;
  QTest::newRow("prologix-tcp, frozen after a load")
      << QStringLiteral("prologix-tcp") << QStringLiteral("Prologix GPIB-ETHERNET") << 5 << true;
  QTest::newRow("prologix-serial, frozen after a load")
      << QStringLiteral("prologix-serial") << QStringLiteral("Prologix GPIB-USB") << 5 << true;
}

void TestAdapters::AdapterThatNeverReadsTimesOut() {
  QFETCH(QString, kind);
  QFETCH(QString, adapter_name);
  QFETCH(int, bytes);
  QFETCH(bool, answered_before);
  PlusPlusStandIn adapter(PlusPlusStandIn::Firmware::kPrologix);
  StandInServer server(&adapter);
  StandInTerminal terminal(&adapter);
  // Frozen from the start: the server reads no connection the driver opens and the terminal reads
  // nothing, so even the driver's "++ver" gets no answer.
  if (!answered_before) {
    server.StopReading();
    terminal.StopReading();
  }
  const QString where = kind == QStringLiteral("prologix-serial")
                            ? terminal.device()
                            : QStringLiteral("127.0.0.1:%1").arg(server.port());
  // The station's boards give up after linux-gpib's 3 s; these after a fifth of a second.
  QCOMPARE(AdapterWaits().timeout_ms, 3000);
  // 200 ms instead of the station's 3000, and no wait for an Arduino to start.
  Board board(&worker_, kind, where, AdapterWaits{.timeout_ms = 200, .ar488_start_ms = 0});

  // One Send goes through first, so the adapter has answered the set-up before it freezes.
  if (answered_before) {
    QCOMPARE(board.Send("*RST").ibsta, 0x0120);
    server.StopReading();
    terminal.StopReading();
  }

  // The bytes may well reach the system's buffers: the Send is only done once the adapter
  // answers after them.
  const Call call = board.Send(QByteArray(bytes, 'A'));
  QCOMPARE(call.ibsta, 0xC100);  // ERR, TIMO, CMPL
  QCOMPARE(call.iberr, kEabo);
  QCOMPARE(call.ibcnt, 0);
  const QString named = QStringLiteral("Board 2 is the %1 at %2").arg(adapter_name, where);
  // After a freeze only the start of the note is fixed; frozen from the start, the adapter fails
  // the first "++ver", which the note names in full.
  if (answered_before) {
    QVERIFY2(call.note.startsWith(named + QStringLiteral(", which did not")),
             qPrintable(call.note));
  } else {
    QCOMPARE(call.note, named + QStringLiteral(", which did not answer \"++ver\" within the "
                                               "time-out: is it a \"++\" adapter, and is it "
                                               "powered?"));
  }
}

void TestAdapters::DroppedConnectionIsOpenedAgainAtTheNextLoad() {
  PlusPlusStandIn adapter(PlusPlusStandIn::Firmware::kPrologix);
  StandInServer server(&adapter);
  Board board(&worker_, QStringLiteral("prologix-tcp"),
              QStringLiteral("127.0.0.1:%1").arg(server.port()));
  board.Load("*RST", "*CLS");
  QTRY_COMPARE(adapter.events(), LoadEvents("*RST", "*CLS"));

  // The adapter restarts: its settings are back to what it powers up with, its connection gone.
  adapter.PowerUp();
  adapter.ClearEvents();
  server.DropConnections();
  QCoreApplication::processEvents();

  const QList<Call> calls = board.Load("*RST", "*CLS");
  // The driver connects again, and the second load puts the same events on the bus as the first,
  // and nothing else.
  QTRY_COMPARE(adapter.events(), LoadEvents("*RST", "*CLS"));
  for (const Call& call : calls) QCOMPARE(call.ibsta, 0x0120);
  // The first connection and the one opened after the drop.
  QCOMPARE(server.connections(), 2);
}

void TestAdapters::BoardTableArguments_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("args");
  QTest::addColumn<QString>("problem");  // empty for good arguments, else a part of the text
  // A good row has an empty problem; a bad row gives a part of the message the parse must return.
  const auto good = [](const char* kind, const char* args) {
    QTest::addRow("%s %s", kind, args)
        << QString::fromLatin1(kind) << QString::fromLatin1(args) << QString();
  };
  const auto bad = [](const char* kind, const char* args, const char* problem) {
    QTest::addRow("%s '%s'", kind, args)
        << QString::fromLatin1(kind) << QString::fromLatin1(args) << QString::fromUtf8(problem);
  };
  good("prologix-tcp", "192.168.1.50");
  good("prologix-tcp", "192.168.1.50:1234");
  good("prologix-tcp", "gpib-lan-3.bench.example");
  good("prologix-tcp", "[fe80::21:69ff:fe02:ab43]");
  good("prologix-tcp", "[2001:db8::50]:1234");
  good("scpi-socket", "192.168.1.60:5025");
  good("scpi-socket", "dmm-4");
  good("prologix-serial", "/dev/ttyUSB0");
  good("prologix-serial", "/dev/serial/by-id/usb-Prologix_Prologix_GPIB-USB_Controller_PX9-if00");
  good("ar488-serial", "/dev/ttyACM0");
  good("ar488-serial", "/dev/ttyACM0 9600");
  bad("prologix-tcp", "", "prologix-tcp needs an address, HOST or HOST:PORT (port 1234 unless");
  bad("scpi-socket", "", "scpi-socket needs an address, HOST or HOST:PORT (port 5025 unless");
  bad("prologix-tcp", "192.168.1.50 1234", "takes one address, HOST or HOST:PORT, not");
  bad("prologix-tcp", "fe80::1", "an IPv6 address is written in brackets, as [fe80::1]");
  bad("prologix-tcp", "[fe80::1", "is not an IPv6 address in brackets");
  bad("prologix-tcp", "[192.168.1.50]", "is not an IPv6 address in brackets");
  bad("prologix-tcp", "[fe80::1]1234", "only \":PORT\" may follow the brackets");
  // Ports run from 1 to 65535, so 0 and 65536 are refused, as is an empty port after the colon.
  bad("prologix-tcp", "192.168.1.50:0", "\"0\" is not a port number (1 to 65535)");
  bad("prologix-tcp", "192.168.1.50:65536", "\"65536\" is not a port number");
  bad("prologix-tcp", "192.168.1.50:", "\"\" is not a port number");
  bad("scpi-socket", "dmm:http", "\"http\" is not a port number");
  // An underscore, an octet over 255 and a leading hyphen each make the text neither a host name
  // nor an address.
  bad("prologix-tcp", "bench_adapter", "\"bench_adapter\" is not a host name or address");
  bad("prologix-tcp", "192.168.1.500", "\"192.168.1.500\" is not a host name or address");
  bad("prologix-tcp", "-adapter", "is not a host name or address");
  bad("prologix-serial", "", "prologix-serial needs the adapter's serial device, for example");
  bad("prologix-serial", "ttyUSB0",
      "\"ttyUSB0\" is not a device path; write it in full, as "
      "/dev/ttyUSB0");
  bad("prologix-serial", "/dev/ttyUSB0 115200", "takes the serial device alone, not");
  bad("ar488-serial", "", "ar488-serial needs the adapter's serial device");
  bad("ar488-serial", "/dev/ttyACM0 fast", "\"fast\" is not a baud rate");
  bad("ar488-serial", "/dev/ttyACM0 0", "\"0\" is not a baud rate");
  bad("ar488-serial", "/dev/ttyACM0 115200 8N1", "takes the serial device and a baud rate, not");
}

void TestAdapters::BoardTableArguments() {
  QFETCH(QString, kind);
  QFETCH(QString, args);
  QFETCH(QString, problem);
  const Result<BoardSetup> found = Kind(kind).read(args);
  if (problem.isEmpty()) {
    QVERIFY_OK(found);
  } else {
    // Problems are matched as parts of the message, so a row need not give its whole text.
    QVERIFY2(found.Error().contains(problem), qPrintable(found.Error()));
  }
}

void TestAdapters::SlotNotes_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("args");
  QTest::addColumn<QString>("note");
  // The note fills in the defaults: port 1234 for a Prologix adapter on TCP, 5025 for a LAN
  // instrument and 115200 baud for an AR488, and keeps an IPv6 host in its brackets.
  QTest::newRow("prologix-tcp, default port")
      << QStringLiteral("prologix-tcp") << QStringLiteral("192.168.1.50")
      << QStringLiteral("192.168.1.50:1234");
  QTest::newRow("prologix-tcp, IPv6")
      << QStringLiteral("prologix-tcp") << QStringLiteral("[fe80::1]:99")
      << QStringLiteral("[fe80::1]:99");
  QTest::newRow("prologix-serial")
      << QStringLiteral("prologix-serial") << QStringLiteral("/dev/ttyUSB0")
      << QStringLiteral("/dev/ttyUSB0");
  QTest::newRow("ar488-serial, default baud rate")
      << QStringLiteral("ar488-serial") << QStringLiteral("/dev/ttyACM0")
      << QStringLiteral("/dev/ttyACM0, 115200 baud");
  QTest::newRow("scpi-socket, default port")
      << QStringLiteral("scpi-socket") << QStringLiteral("192.168.1.60")
      << QStringLiteral("192.168.1.60:5025; the primary address is not used");
}

void TestAdapters::SlotNotes() {
  QFETCH(QString, kind);
  QFETCH(QString, args);
  QFETCH(QString, note);
  // The note is compared whole, defaults included.
  QCOMPARE(Must(Kind(kind).read(args)).slot_note, note);
}

QTEST_GUILESS_MAIN(TestAdapters)
#include "test_adapters.moc"
