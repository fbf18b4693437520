// VXI-11 boards through the station's own driver code, against a stand-in gateway of ours on
// 127.0.0.1 (tests/vxi11/Vxi11StandIn): the calls of a Load Test and of the bus tools, links kept
// and made anew, every error mapping, the deadline, LAN instruments, the portmapper, and a load
// through the running station. Driver calls are made on a thread of their own, as the bus worker
// makes them, while the stand-in serves on its own.

#include <QEventLoop>
#include <QTcpServer>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

#include "Vxi11StandIn.h"
#include "core/bus/BoardKind.h"
#include "core/bus/GpibDriver.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/vxi11/Vxi11Kind.h"
#include "support/CallThread.h"
#include "support/DriverCall.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

namespace {

constexpr int kAddress = 5;
constexpr std::int16_t kEdvr = 0;
constexpr std::int16_t kEnol = 2;
constexpr std::int16_t kEabo = 6;
constexpr std::int16_t kEneb = 7;
constexpr std::int16_t kEcap = 11;
const QString kInstrument = QStringLiteral("gpib0,5");

using Call = DriverCall;

// A board of the vxi11 kind, made on the test's thread as the station makes it at start-up,
// used and destroyed on the worker.
class Board {
 public:
  Board(CallThread* worker, const QString& args, const Vxi11Waits& waits = {})
      : worker_(worker), driver_(Must(Vxi11BoardKind(waits).read(args)).make(2)) {}
  ~Board() { Destroy(); }

  void Destroy() {
    if (driver_) worker_->Run([this] { driver_.reset(); });
  }
  Call SendIFC() {
    return Make([this] { driver_->SendIFC(2); });
  }
  Call Send(const QByteArray& bytes, int address = kAddress) {
    return Make(
        [&] { driver_->Send(2, static_cast<std::int16_t>(address), bytes, GpibDriver::kNLend); });
  }
  Call Offline() {
    return Make([this] { driver_->ibonl(2, 0); });
  }
  // Load Test's calls: interface clear, then both command lines.
  QList<Call> Load(const QByteArray& line1, const QByteArray& line2) {
    return {SendIFC(), Send(line1), Send(line2)};
  }
  Call Receive(QByteArray* bytes, int max_bytes = 1000) {
    return Make([&] { driver_->Receive(2, kAddress, *bytes, max_bytes, GpibDriver::kStopEnd); });
  }
  Call DevClear() {
    return Make([this] { driver_->DevClear(2, kAddress); });
  }
  Call ReadStatusByte(std::int16_t* status_byte) {
    return Make([&] { driver_->ReadStatusByte(2, kAddress, *status_byte); });
  }
  Call FindLstn(const std::vector<std::int16_t>& addresses, std::vector<std::int16_t>* found) {
    return Make([&] { driver_->FindLstn(2, addresses, *found, 31); });
  }

 private:
  Call Make(const std::function<void()>& call) { return MakeCall(*worker_, *driver_, call); }

  CallThread* worker_;
  std::unique_ptr<GpibDriver> driver_;
};

QString At(const Vxi11StandIn& gateway, const QString& more = QString()) {
  return QStringLiteral("host=127.0.0.1 port=%1 %2").arg(gateway.port()).arg(more).trimmed();
}

quint16 RefusingPort() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost, 0);
  return server.serverPort();  // closed when it goes, so nothing listens there
}

// The deadline shortened for the tests; the station's own is checked apart.
constexpr Vxi11Waits kShortWaits{.io_timeout_ms = 200, .margin_ms = 100, .connect_timeout_ms = 300};

QStringList LoadEvents(const QString& instrument, const QString& line1, const QString& line2) {
  return {QStringLiteral("device_write %1 END %2\\x0a").arg(instrument, line1),
          QStringLiteral("device_write %1 END %2\\x0a").arg(instrument, line2)};
}

}  // namespace

class TestVxi11 : public QObject {
  Q_OBJECT

 private slots:
  void LoadMakesLinuxGpibsCallsAsRpcs_data();
  void LoadMakesLinuxGpibsCallsAsRpcs();
  void LongLineIsSplitAtTheLinksLimit();
  void LanInstrumentIsItsOwnDevice();
  void ErrorsReadAsLinuxGpibs_data();
  void ErrorsReadAsLinuxGpibs();
  void SilentGatewayHoldsNoCallPastTheDeadline();
  void DroppedConnectionIsMadeAgainAtTheNextLoad();
  void ForgottenLinkIsMadeAgain();
  void OfflineAndTheEndDestroyTheLinks();
  void ReadSideCalls();
  void FindListenersBySerialPollWhereDocmdIsMissing();
  void LanInstrumentHasNoBusToScan();
  void PortmapperFindsTheCoreChannel();
  void PortmapperOnPort111();
  void StationsDefaultDeadline();
  void LoadTestThroughTheStation();
  void LoadTestReportsAnEmptyAddress();
  void LoadTestOnASilentGatewayEndsAtTheDeadline();
  void BoardTableArguments_data();
  void BoardTableArguments();
  void SlotNotes_data();
  void SlotNotes();

 private:
  CallThread worker_;
};

void TestVxi11::LoadMakesLinuxGpibsCallsAsRpcs_data() {
  QTest::addColumn<QString>("interface");
  QTest::addColumn<QString>("args");  // after host= and port=
  QTest::addColumn<QString>("host");
  QTest::newRow("gpib0 by default") << "gpib0"
                                    << ""
                                    << "127.0.0.1";
  QTest::newRow("gpib0 by host name") << "gpib0"
                                      << ""
                                      << "localhost";
  QTest::newRow("an interface named hpib") << "hpib"
                                           << "device=hpib"
                                           << "127.0.0.1";
}

void TestVxi11::LoadMakesLinuxGpibsCallsAsRpcs() {
  QFETCH(QString, interface);
  QFETCH(QString, args);
  QFETCH(QString, host);
  Vxi11StandIn gateway(interface);
  const QString instrument = interface + QStringLiteral(",5");
  gateway.AddInstrument(instrument);
  Board board(&worker_,
              QStringLiteral("host=%1 port=%2 %3").arg(host).arg(gateway.port()).arg(args));

  const QList<Call> calls = board.Load("*RST", "VOLT 1.5;CURR 0.2");
  const QList<Call> again = board.Load("*RST", "VOLT 1.5;CURR 0.2");

  // Links are made at their first use and kept for the next load, on one connection.
  const QStringList load = QStringList{QStringLiteral("device_docmd %1 IFC").arg(interface)} +
                           LoadEvents(instrument, "*RST", "VOLT 1.5;CURR 0.2");
  QCOMPARE(gateway.events(),
           QStringList{QStringLiteral("create_link ") + interface} + load.mid(0, 1) +
               QStringList{QStringLiteral("create_link ") + instrument} + load.mid(1) + load);
  for (const Call& call : calls + again) QCOMPARE(call.ibsta, 0x0120);  // CMPL and CIC
  QCOMPARE(calls[0].ibcnt, 0);
  QCOMPARE(calls[1].ibcnt, 5);
  QCOMPARE(calls[2].ibcnt, 18);
  QVERIFY(calls[2].note.isEmpty());
  QCOMPARE(gateway.instrument(instrument).received,
           QByteArray("*RST\nVOLT 1.5;CURR 0.2\n*RST\nVOLT 1.5;CURR 0.2\n"));
  QCOMPARE(gateway.instrument(instrument).messages, 4);
  QCOMPARE(gateway.connections(), 1);
}

void TestVxi11::LongLineIsSplitAtTheLinksLimit() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  gateway.SetMaxRecvSize(16);
  Board board(&worker_, At(gateway));
  const QByteArray line = "SYST:TEXT \"a line longer than the link takes\"";  // 45 bytes

  const Call call = board.Send(line);

  QCOMPARE(call.ibsta, 0x0120);
  QCOMPARE(call.ibcnt, line.size() + 1);
  QCOMPARE(gateway.instrument(kInstrument).received, line + '\n');
  QCOMPARE(gateway.instrument(kInstrument).messages, 1);
  const QByteArray sent = line + '\n';
  QCOMPARE(gateway.events().mid(1),
           (QStringList{"device_write gpib0,5 " + sent.mid(0, 16),
                        "device_write gpib0,5 " + sent.mid(16, 16),
                        "device_write gpib0,5 END " + sent.mid(32, 13) + "\\x0a"}));
}

void TestVxi11::LanInstrumentIsItsOwnDevice() {
  Vxi11StandIn instrument;
  instrument.AddInstrument(QStringLiteral("inst0"));
  Board board(&worker_, At(instrument, QStringLiteral("device=inst0")));

  const Call ifc = board.SendIFC();
  const Call first = board.Send("*RST", 7);
  const Call second = board.Send("*CLS", 22);  // the address is not used

  QCOMPARE(instrument.events(),
           (QStringList{"create_link inst0", "device_clear inst0",
                        "device_write inst0 END *RST\\x0a", "device_write inst0 END *CLS\\x0a"}));
  QCOMPARE(instrument.instrument(QStringLiteral("inst0")).clears, 1);
  for (const Call& call : {ifc, first, second}) QCOMPARE(call.ibsta, 0x0100);  // no CIC
  QCOMPARE(second.ibcnt, 5);
}

// What each failure leaves: linux-gpib's status words and the note the load shows first.
void TestVxi11::ErrorsReadAsLinuxGpibs_data() {
  QTest::addColumn<QString>("setup");
  QTest::addColumn<int>("ibsta");
  QTest::addColumn<int>("iberr");
  QTest::addColumn<QStringList>("note_holds");
  const QString gateway = QStringLiteral("Board 2 is the VXI-11 gateway at 127.0.0.1, device ");
  QTest::newRow("17: a write to an empty address")
      << "empty address" << 0x8100 << int{kEnol}
      << QStringList{gateway,
                     "which answered device_write on gpib0,5 with VXI-11 error 17 "
                     "(I/O error): no listener answered at gpib0,5, or the bus failed."};
  QTest::newRow("15: I/O timeout")
      << "device_write 15" << 0xC100 << int{kEabo}
      << QStringList{
             "with VXI-11 error 15 (I/O timeout): gpib0,5 did not finish within the I/O "
             "time-out."};
  QTest::newRow("11: locked by another link")
      << "locked" << 0x8100 << int{kEabo}
      << QStringList{
             "with VXI-11 error 11 (device locked by another link): another client "
             "holds the lock on gpib0,5."};
  QTest::newRow("3: device not accessible")
      << "device=gpib7" << 0x8100 << int{kEneb}
      << QStringList{
             "which answered create_link on gpib7,5 with VXI-11 error 3 (device not "
             "accessible): the gateway has no device gpib7,5."};
  QTest::newRow("6: channel not established")
      << "create_link 6" << 0x8100 << int{kEneb}
      << QStringList{"with VXI-11 error 6 (channel not established)."};
  QTest::newRow("any other: 9") << "device_write 9" << 0x8100 << int{kEdvr}
                                << QStringList{"with VXI-11 error 9 (out of resources)."};
  QTest::newRow("a refused connection")
      << "refused" << 0x8100 << int{kEneb}
      << QStringList{gateway, "which could not be reached: Connection refused (port "};
  QTest::newRow("a portmapper without the core channel")
      << "portmapper without core" << 0x8100 << int{kEneb}
      << QStringList{"which could not be reached: its portmapper (port ",
                     ") knows no VXI-11 core channel there."};
  QTest::newRow("a refused portmapper")
      << "portmapper refused" << 0x8100 << int{kEneb}
      << QStringList{"which could not be reached: its portmapper (port ",
                     ") could not be reached: Connection refused; where the network blocks the "
                     "portmapper, give the core channel's port with port=."};
}

void TestVxi11::ErrorsReadAsLinuxGpibs() {
  QFETCH(QString, setup);
  QFETCH(int, ibsta);
  QFETCH(int, iberr);
  QFETCH(QStringList, note_holds);
  Vxi11StandIn gateway;
  if (setup != QStringLiteral("empty address")) gateway.AddInstrument(kInstrument);
  QString args = At(gateway);
  Vxi11Waits waits = kShortWaits;
  if (setup == QStringLiteral("locked")) {
    gateway.AddInstrument(kInstrument, Vxi11StandIn::Instrument{.locked = true});
  } else if (setup.startsWith(QStringLiteral("device_write ")) ||
             setup.startsWith(QStringLiteral("create_link "))) {
    const QStringList words = setup.split(QLatin1Char(' '));
    gateway.FailWith(words[0], words[1].toLong());
  } else if (setup.startsWith(QStringLiteral("device="))) {
    args += QLatin1Char(' ') + setup;
  } else if (setup == QStringLiteral("refused")) {
    args = QStringLiteral("host=127.0.0.1 port=%1").arg(RefusingPort());
  } else if (setup == QStringLiteral("portmapper without core")) {
    QVERIFY(gateway.ServePortmapper(0, false));
    waits.portmapper_port = gateway.portmapper_port();
    args = QStringLiteral("host=127.0.0.1");
  } else if (setup == QStringLiteral("portmapper refused")) {
    waits.portmapper_port = RefusingPort();
    args = QStringLiteral("host=127.0.0.1");
  }
  Board board(&worker_, args, waits);

  for (int load = 0; load < 2; ++load) {  // the same at the next load
    const Call call = board.Send("*RST");
    QCOMPARE(call.ibsta, ibsta);
    QCOMPARE(call.iberr, iberr);
    QCOMPARE(call.ibcnt, 0);
    for (const QString& part : note_holds) {
      QVERIFY2(call.note.contains(part), qPrintable(call.note));
    }
  }
}

void TestVxi11::SilentGatewayHoldsNoCallPastTheDeadline() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  Board board(&worker_, At(gateway), kShortWaits);
  QCOMPARE(board.Send("*RST").ibsta, 0x0120);

  gateway.SetSilent(true);
  gateway.ClearEvents();
  // An answer that never comes: the call ends at the deadline as an I/O time-out.
  const Call lost = board.Send("*CLS");
  QCOMPARE(lost.ibsta, 0xC100);  // ERR, TIMO, CMPL
  QCOMPARE(lost.iberr, kEabo);
  QVERIFY2(lost.note.contains(QStringLiteral(
               "which did not answer device_write on gpib0,5 within 0.3 s (RPC: Timed out).")),
           qPrintable(lost.note));
  // The rest of the load does not wait again: its Send fails at once, the same way.
  const Call rest = board.Send("*OPC");
  QCOMPARE(rest.ibsta, lost.ibsta);
  QCOMPARE(rest.note, lost.note);
  QCOMPARE(gateway.events(), QStringList{"device_write unanswered"});

  // The next load tries again on a new connection; the link the silent gateway never makes ends
  // the call as a board that cannot be reached.
  const Call ifc = board.SendIFC();
  QCOMPARE(ifc.ibsta, 0x8100);
  QCOMPARE(ifc.iberr, kEneb);
  QVERIFY2(ifc.note.contains(QStringLiteral("which did not make the link to gpib0: RPC: "
                                            "Timed out.")),
           qPrintable(ifc.note));

  gateway.SetSilent(false);
  const QList<Call> load = board.Load("*RST", "*CLS");
  for (const Call& call : load) QCOMPARE(call.ibsta, 0x0120);
  QCOMPARE(gateway.connections(), 3);
}

void TestVxi11::DroppedConnectionIsMadeAgainAtTheNextLoad() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  Board board(&worker_, At(gateway));
  board.Load("*RST", "*CLS");

  // The gateway restarts: its connection and links are gone.
  gateway.DropConnections();
  gateway.ClearEvents();

  const QList<Call> calls = board.Load("*RST", "*CLS");
  for (const Call& call : calls) QCOMPARE(call.ibsta, 0x0120);
  QCOMPARE(gateway.events(),
           (QStringList{"create_link gpib0", "device_docmd gpib0 IFC", "create_link gpib0,5"} +
            LoadEvents(kInstrument, "*RST", "*CLS")));
  QCOMPARE(gateway.connections(), 2);
  QCOMPARE(gateway.instrument(kInstrument).received, QByteArray("*RST\n*CLS\n*RST\n*CLS\n"));
}

void TestVxi11::ForgottenLinkIsMadeAgain() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  Board board(&worker_, At(gateway));
  board.Send("*RST");
  gateway.ForgetLinks();  // a restart behind a connection that stayed
  gateway.ClearEvents();

  const Call call = board.Send("*CLS");

  QCOMPARE(call.ibsta, 0x0120);
  QCOMPARE(gateway.events(), (QStringList{"device_write  END *CLS\\x0a", "create_link gpib0,5",
                                          "device_write gpib0,5 END *CLS\\x0a"}));
  QCOMPARE(gateway.instrument(kInstrument).received, QByteArray("*RST\n*CLS\n"));
  QCOMPARE(gateway.connections(), 1);
}

void TestVxi11::OfflineAndTheEndDestroyTheLinks() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  Board board(&worker_, At(gateway));
  board.Load("*RST", "*CLS");
  QCOMPARE(gateway.links(), 2);

  // The reset after an error report: the board's links are made anew at its next call.
  QCOMPARE(board.Offline().ibsta, 0x0120);
  QTRY_COMPARE(gateway.links(), 0);
  QVERIFY(gateway.events().contains(QStringLiteral("destroy_link gpib0,5")));
  gateway.ClearEvents();
  QCOMPARE(board.Send("*RST").ibsta, 0x0120);
  QCOMPARE(gateway.events().first(), QStringLiteral("create_link gpib0,5"));
  QCOMPARE(gateway.connections(), 2);

  board.Destroy();  // the station ends
  QCOMPARE(gateway.links(), 0);
  QCOMPARE(gateway.events().last(), QStringLiteral("destroy_link gpib0,5"));
}

void TestVxi11::ReadSideCalls() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument, {.to_send = "+1.2345E+00\n", .status_byte = 0x50});
  gateway.AddInstrument(QStringLiteral("gpib0,9"));
  Board board(&worker_, At(gateway), kShortWaits);

  QByteArray bytes;
  const Call read = board.Receive(&bytes, 8);  // more than one device_read, until END
  QCOMPARE(read.ibsta, 0x0120);
  QCOMPARE(bytes, QByteArray("+1.2345E"));
  const Call rest = board.Receive(&bytes);
  QCOMPARE(rest.ibsta, 0x2120);  // END
  QCOMPARE(bytes, QByteArray("+00\n"));
  QCOMPARE(rest.ibcnt, 4);

  const Call nothing = board.Receive(&bytes);  // nothing to say: the gateway's time-out
  QCOMPARE(nothing.ibsta, 0xC100);
  QCOMPARE(nothing.iberr, kEabo);
  QVERIFY(bytes.isEmpty());

  QCOMPARE(board.DevClear().ibsta, 0x0120);
  QCOMPARE(gateway.instrument(kInstrument).clears, 1);
  std::int16_t status_byte = 0;
  QCOMPARE(board.ReadStatusByte(&status_byte).ibsta, 0x0120);
  QCOMPARE(status_byte, 0x50);

  gateway.ClearEvents();
  std::vector<std::int16_t> found;
  const Call scan = board.FindLstn({3, 5, 9}, &found);
  QCOMPARE(scan.ibsta, 0x0120);
  QCOMPARE(scan.ibcnt, 2);
  QCOMPARE(found, (std::vector<std::int16_t>{5, 9}));
  // UNL and the address's listen address, then NDAC: a listener holds it asserted.
  QCOMPARE(gateway.events().mid(0, 3),
           (QStringList{"create_link gpib0", "device_docmd gpib0 0x020000 ?#",
                        "device_docmd gpib0 0x020001 \\x00\\x03"}));
  QCOMPARE(gateway.events().last(), QStringLiteral("device_docmd gpib0 0x020000 ?"));
}

void TestVxi11::FindListenersBySerialPollWhereDocmdIsMissing() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  gateway.AddInstrument(QStringLiteral("gpib0,9"));
  gateway.SetDocmdSupported(false);
  Board board(&worker_, At(gateway), kShortWaits);
  QCOMPARE(board.Send("*CLS").ibsta, 0x0120);  // a link the scan finds kept

  std::vector<std::int16_t> found;
  const Call scan = board.FindLstn({3, 5, 9}, &found);

  QCOMPARE(scan.ibsta, 0x0120);
  QCOMPARE(found, (std::vector<std::int16_t>{5, 9}));
  QVERIFY(gateway.events().contains(QStringLiteral("device_readstb gpib0,3")));
  // The scan gives back the links it made for itself; the load's link stays.
  QCOMPARE(gateway.links(), 2);  // the interface's and gpib0,5
  QVERIFY(gateway.events().contains(QStringLiteral("destroy_link gpib0,9")));
  QVERIFY(!gateway.events().contains(QStringLiteral("destroy_link gpib0,5")));
}

void TestVxi11::LanInstrumentHasNoBusToScan() {
  Vxi11StandIn instrument;
  instrument.AddInstrument(QStringLiteral("inst0"));
  Board board(&worker_, At(instrument, QStringLiteral("device=inst0")));
  std::vector<std::int16_t> found;
  const Call scan = board.FindLstn({1, 2}, &found);
  QCOMPARE(scan.ibsta, 0x8100);
  QCOMPARE(scan.iberr, kEcap);
  QVERIFY(found.empty());
}

void TestVxi11::PortmapperFindsTheCoreChannel() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  QVERIFY(gateway.ServePortmapper(0));
  Vxi11Waits waits;
  waits.portmapper_port = gateway.portmapper_port();
  Board board(&worker_, QStringLiteral("host=127.0.0.1"), waits);

  const QList<Call> calls = board.Load("*RST", "*CLS");

  for (const Call& call : calls) QCOMPARE(call.ibsta, 0x0120);
  QCOMPARE(gateway.events().first(), QStringLiteral("portmapper getport 0x607af"));
  QCOMPARE(gateway.instrument(kInstrument).received, QByteArray("*RST\n*CLS\n"));
}

// The station's own kind asks port 111, as every VXI-11 client does.
void TestVxi11::PortmapperOnPort111() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  if (!gateway.ServePortmapper(111)) {
    QSKIP(
        "port 111 of 127.0.0.1 cannot be bound here (a portmapper holds it, or binding a "
        "port below 1024 is not allowed), so the station's own portmapper query is not run");
  }
  BoardKind kind;
  for (const BoardKind& standard : StandardBoardKinds()) {
    if (standard.name == QStringLiteral("vxi11")) kind = standard;
  }
  const Result<BoardSetup> setup = kind.read(QStringLiteral("host=127.0.0.1"));
  QVERIFY_OK(setup);
  std::unique_ptr<GpibDriver> driver = setup->make(2);
  GpibStatus status;
  worker_.Run([&] {
    driver->Send(2, kAddress, "*IDN?", GpibDriver::kNLend);
    status = driver->Status();
    driver.reset();
  });
  QCOMPARE(static_cast<std::uint16_t>(status.ibsta), 0x0120);
  QCOMPARE(gateway.instrument(kInstrument).received, QByteArray("*IDN?\n"));
}

void TestVxi11::StationsDefaultDeadline() {
  const Vxi11Waits waits;
  QCOMPARE(waits.io_timeout_ms, 3000);  // linux-gpib's T3s, which the gateway is given
  QCOMPARE(waits.connect_timeout_ms, 3000);
  QVERIFY(waits.margin_ms > 0 && waits.margin_ms <= 1000);
  QCOMPARE(waits.portmapper_port, 111);
}

namespace {

void WriteGatewayStation(const StationDir& dir, const Vxi11StandIn& gateway) {
  dir.WriteStation({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  // Every slot on board 0 at address 5, the card installed.
  dir.WriteSettings({"0", "0", "0", "5", "5", "5", "", "1"});
  dir.Write(QStringLiteral("GpibBoards.ini"),
            QStringLiteral("0=vxi11 host=127.0.0.1 port=%1\r\n").arg(gateway.port()).toLatin1());
}

}  // namespace

void TestVxi11::LoadTestThroughTheStation() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  StationDir dir;
  WriteGatewayStation(dir, gateway);
  RunningStation station(dir.Folder(), StandardBoardKinds());
  QVERIFY(station.Start());

  QVERIFY(station.Load());
  QVERIFY(station.Load());

  QVERIFY2(station.dialogs.messages.isEmpty(), qPrintable(station.dialogs.messages.value(0).text));
  QCOMPARE(gateway.instrument(kInstrument).received,
           QByteArray("*RST\nCONF:VOLT:DC\n*RST\nCONF:VOLT:DC\n"));
  QCOMPARE(gateway.connections(), 1);
  QCOMPARE(gateway.links(), 2);
}

void TestVxi11::LoadTestReportsAnEmptyAddress() {
  Vxi11StandIn gateway;  // no instrument at address 5
  StationDir dir;
  WriteGatewayStation(dir, gateway);
  RunningStation station(dir.Folder(), StandardBoardKinds());
  QVERIFY(station.Start());

  QVERIFY(station.Load());

  const auto& messages = station.dialogs.messages;
  QVERIFY(messages.size() >= 2);
  QCOMPARE(messages[0].text,
           QStringLiteral("Board 0 is the VXI-11 gateway at 127.0.0.1, device gpib0, port %1, "
                          "which answered device_write on gpib0,5 with VXI-11 error 17 (I/O "
                          "error): no listener answered at gpib0,5, or the bus failed.")
               .arg(gateway.port()));
  QCOMPARE(messages[1].text, QStringLiteral("Error Sending Command Line.\r\nibsta = &H8100 < ERR "
                                            "CMPL>\r\niberr = ENOL <No Listener>\r\nibcnt = 0x0"));
}

// The station's kinds with the vxi11 board's deadline shortened.
void TestVxi11::LoadTestOnASilentGatewayEndsAtTheDeadline() {
  Vxi11StandIn gateway;
  gateway.AddInstrument(kInstrument);
  gateway.SetSilent(true);
  StationDir dir;
  WriteGatewayStation(dir, gateway);
  RunningStation station(dir.Folder(), StandardBoardKinds({.vxi11 = kShortWaits}));
  QVERIFY(station.Start());

  QVERIFY(station.Load());

  // The note once, then a report for each of the load's calls; only the first waited for the
  // gateway, which was asked for nothing more.
  const QString report = QStringLiteral(
      "\r\nibsta = &H8100 < ERR CMPL>\r\niberr = ENEB <No GPIB board>\r\nibcnt = 0x0");
  QStringList texts;
  for (const auto& message : station.dialogs.messages) texts << message.text;
  QCOMPARE(texts,
           (QStringList{QStringLiteral("Board 0 is the VXI-11 gateway at 127.0.0.1, device gpib0, "
                                       "port %1, which did not make the link to gpib0: RPC: Timed "
                                       "out.")
                            .arg(gateway.port()),
                        "Error SendIFC." + report, "Error Sending Command Line." + report,
                        "Error Sending Command Line." + report}));
  QCOMPARE(gateway.events(), QStringList{"create_link unanswered"});
  QCOMPARE(gateway.connections(), 1);
}

void TestVxi11::BoardTableArguments_data() {
  QTest::addColumn<QString>("args");
  QTest::addColumn<QString>("problem");  // empty for good arguments, else a part of the text
  const auto good = [](const char* args) {
    QTest::addRow("good: %s", args) << QString::fromLatin1(args) << QString();
  };
  const auto bad = [](const char* args, const char* problem) {
    QTest::addRow("bad: '%s'", args) << QString::fromLatin1(args) << QString::fromUtf8(problem);
  };
  good("host=192.168.1.40");
  good("host=gw-3.bench.example device=hpib");
  good("host=192.168.1.41 device=inst0");
  good("host=192.168.1.40 port=1024");
  good("device=gpib1 port=1024 host=gw");
  good("host=fe80::21:69ff:fe02:ab43");
  good("host=[2001:db8::40]");
  bad("", "vxi11 needs host=, the name or address of the gateway or LAN instrument");
  bad("device=gpib0", "vxi11 needs host=");
  bad("host=", "\"\" is not a host name or address");
  bad("host=192.168.1.400", "\"192.168.1.400\" is not a host name or address");
  bad("host=gw_3", "\"gw_3\" is not a host name or address");
  bad("host=[192.168.1.40]", "\"[192.168.1.40]\" is not an IPv6 address in brackets");
  bad("host=gw timeout=5",
      "\"vxi11\" takes host=HOST and, if needed, device=NAME and port=PORT, not \"timeout=5\"");
  bad("host=gw 1024", "not \"1024\"");
  bad("host=gw port=0", "\"0\" is not a port number (1 to 65535)");
  bad("host=gw port=65536", "\"65536\" is not a port number");
  bad("host=gw port=rpc", "\"rpc\" is not a port number");
  bad("host=gw port", "\"port\" needs a value: port=...");
  bad("host=gw device=gpib0,5", "\"gpib0,5\" is not a device name");
  bad("host=gw host=gw2", "\"host=\" is given twice");
}

void TestVxi11::BoardTableArguments() {
  QFETCH(QString, args);
  QFETCH(QString, problem);
  const Result<BoardSetup> found = Vxi11BoardKind().read(args);
  if (problem.isEmpty()) {
    QVERIFY_OK(found);
  } else {
    QVERIFY2(found.Error().contains(problem), qPrintable(found.Error()));
  }
}

void TestVxi11::SlotNotes_data() {
  QTest::addColumn<QString>("args");
  QTest::addColumn<QString>("note");
  QTest::newRow("gateway") << "host=192.168.1.40"
                           << "192.168.1.40, device gpib0";
  QTest::newRow("gateway, own port") << "host=gw device=hpib port=1024"
                                     << "gw, device hpib, port 1024";
  QTest::newRow("LAN instrument") << "host=192.168.1.41 device=inst0"
                                  << "192.168.1.41, device inst0; the primary address is not used";
}

void TestVxi11::SlotNotes() {
  QFETCH(QString, args);
  QFETCH(QString, note);
  QCOMPARE(Must(Vxi11BoardKind().read(args)).slot_note, note);
}

QTEST_MAIN(TestVxi11)
#include "test_vxi11.moc"
