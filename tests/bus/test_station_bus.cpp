#include <QTest>

#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/SimulatedBoard.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/loading/LoadSequence.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/ActionsLogView.h"

namespace {

BoardTable Table(const QList<std::pair<int, QString>>& simulated) {
  BoardTable table;
  for (const auto& [board, args] : simulated)
    table.Set(board, Must(ReadBoardEntry(SimulatedBoardKind(), args)));
  return table;
}

// Counts what reaches it, for the boards the table does not list.
class CountingBoard : public GpibDriver {
 public:
  void MarkSetupNotDone() override {}
  void SendIFC(std::int16_t board) override { boards << board; }
  void Send(std::int16_t board, std::int16_t, const QByteArray&, int) override { boards << board; }
  void FindLstn(std::int16_t board, const std::vector<std::int16_t>&, std::vector<std::int16_t>&,
                int) override {
    boards << board;
  }
  void Receive(std::int16_t board, std::int16_t, QByteArray&, int, int) override {
    boards << board;
  }
  void DevClear(std::int16_t board, std::int16_t) override { boards << board; }
  void ReadStatusByte(std::int16_t board, std::int16_t, std::int16_t&) override { boards << board; }
  void ibonl(int unit, int) override { boards << unit; }
  GpibStatus Status() const override { return {}; }
  QString SetupFailure() const override { return {}; }
  QList<int> boards;
};

class WindowlessSink : public LoadSink {
 public:
  void InsertLogLine(const QString& line) override { log.prepend(line); }
  QTime CurrentTime() override { return QTime(8, 0); }
  void ShowError(const QString& text) override { boxes << text; }
  void BusBusy(bool) override {}
  QStringList log;
  QStringList boxes;
};

}  // namespace

// The station's bus: the simulated board, the routing of calls to each board's driver, and the
// worker thread that makes them.
class StationBusTest : public QObject {
  Q_OBJECT
 private slots:
  void SimulatedBoardAnswersAsABus_data();
  void SimulatedBoardAnswersAsABus();
  void SimulatedInstrumentsAnswer_data();
  void SimulatedInstrumentsAnswer();
  void CallsGoToTheirBoardsDriver();
  void WorkerKeepsTheSequenceOrder();
  void DriversAreMadeHereAndUsedAndDestroyedOnTheWorker();
  void ExampleStationLoadsOnSimulatedBoards();
};

void StationBusTest::SimulatedBoardAnswersAsABus_data() {
  QTest::addColumn<int>("call");  // 0 SendIFC, 1 Send, 2 ibonl
  QTest::addColumn<int>("address");
  QTest::addColumn<int>("ibsta");
  QTest::addColumn<int>("iberr");
  QTest::addColumn<int>("ibcnt");
  QTest::newRow("SendIFC") << 0 << 0 << 0x0120 << 0 << 0;
  QTest::newRow("Send to a listener: bytes and newline") << 1 << 5 << 0x0128 << 0 << 13;
  QTest::newRow("Send to an absent address") << 1 << 9 << 0x8120 << 2 << 0;
  QTest::newRow("Send to address 31, past the primary addresses") << 1 << 31 << 0x8120 << 4 << 0;
  QTest::newRow("Send to address -1") << 1 << -1 << 0x8120 << 4 << 0;
  QTest::newRow("unit 0 offline") << 2 << 0 << 0x0100 << 0 << 0;
}

void StationBusTest::SimulatedBoardAnswersAsABus() {
  QFETCH(int, call);
  QFETCH(int, address);
  QFETCH(int, ibsta);
  QFETCH(int, iberr);
  QFETCH(int, ibcnt);
  StationBus bus(Table({{0, "absent=7,9"}}), StandardBoardKinds(), nullptr);
  if (call == 0) bus.SendIFC(0);
  if (call == 1)
    bus.Send(0, static_cast<std::int16_t>(address), "CONF:VOLT:DC", GpibDriver::kNLend);
  if (call == 2) bus.ibonl(0, 0);
  QCOMPARE(int(static_cast<std::uint16_t>(bus.Status().ibsta)), ibsta);
  QCOMPARE(int(bus.Status().iberr), iberr);
  QCOMPARE(int(bus.Status().ibcnt), ibcnt);
  QVERIFY(bus.SetupFailure().isEmpty());
}

void StationBusTest::SimulatedInstrumentsAnswer_data() {
  QTest::addColumn<QString>("args");
  QTest::addColumn<QString>("found");  // FindLstn among 0 to 30
  QTest::newRow("instruments at 5 and 7") << "instruments=7,5"
                                          << "5 7";
  QTest::newRow("all but the absent") << "absent=0,2,3,4,6,8,9,10,11,12,13,14,15,16,17,18,19,20,"
                                         "21,22,23,24,25,26,27,28,29,30"
                                      << "1 5 7";
}

// Only the listed instruments listen and talk; each answers its two queries once, and a read
// with nothing to answer times out at once.
void StationBusTest::SimulatedInstrumentsAnswer() {
  QFETCH(QString, args);
  QFETCH(QString, found);
  StationBus bus(Table({{3, args}}), StandardBoardKinds(), nullptr);
  std::vector<std::int16_t> asked;
  for (std::int16_t address = 0; address <= 30; ++address) asked.push_back(address);
  std::vector<std::int16_t> listeners;
  bus.FindLstn(3, asked, listeners, 31);
  QStringList shown;
  for (const std::int16_t address : listeners) shown << QString::number(address);
  QCOMPARE(shown.join(' '), found);
  QCOMPARE(int(bus.Status().ibcnt), int(listeners.size()));

  QByteArray answer;
  std::int16_t status_byte = -1;
  bus.Send(3, 7, "*IDN?", GpibDriver::kNLend);
  bus.ReadStatusByte(3, 7, status_byte);
  QCOMPARE(int(status_byte), 16);  // MAV
  bus.Receive(3, 7, answer, 100, GpibDriver::kStopEnd);
  QCOMPARE(answer, QByteArray("Quarvel,Simulated instrument,3-7,1.0\n"));
  QCOMPARE(int(static_cast<std::uint16_t>(bus.Status().ibsta)), 0x2124);  // END CMPL CIC LACS
  bus.Receive(3, 7, answer, 100, GpibDriver::kStopEnd);
  QCOMPARE(int(static_cast<std::uint16_t>(bus.Status().ibsta)), 0xC120);  // ERR TIMO
  QCOMPARE(int(bus.Status().iberr), 6);                                   // EABO
  QCOMPARE(answer, QByteArray());

  bus.Send(3, 5, "SYST:ERR?", GpibDriver::kNLend);
  bus.Receive(3, 5, answer, 4, GpibDriver::kStopEnd);  // cut short: no END yet
  QCOMPARE(answer, QByteArray("+0,\""));
  QCOMPARE(int(static_cast<std::uint16_t>(bus.Status().ibsta)), 0x0124);
  bus.DevClear(3, 5);
  bus.Receive(3, 5, answer, 100, GpibDriver::kStopEnd);
  QVERIFY(bus.Status().Failed());  // the clear dropped the rest

  bus.Send(3, 6, "*IDN?", GpibDriver::kNLend);
  QCOMPARE(int(bus.Status().iberr), 2);  // ENOL
  bus.ReadStatusByte(3, 6, status_byte);
  QCOMPARE(int(bus.Status().iberr), 6);  // nobody answers the poll
}

void StationBusTest::CallsGoToTheirBoardsDriver() {
  CountingBoard unlisted;
  StationBus bus(Table({{1, "absent=5"}}), EveryUnlistedBoardOn(unlisted), nullptr);
  bus.Send(1, 5, "X", GpibDriver::kNLend);
  QVERIFY(bus.Status().Failed());  // board 1's own simulated bus, address 5 absent
  bus.Send(2, 5, "X", GpibDriver::kNLend);
  QVERIFY(!bus.Status().Failed());
  bus.SendIFC(12);  // beyond the table: linux-gpib's board 12
  bus.ibonl(0, 0);
  QCOMPARE(unlisted.boards, (QList<int>{2, 12, 0}));
}

// The sequence on the worker thread: the same calls, reports and order as when it makes its
// calls at once, and the drivers are made to work on the worker thread.
void StationBusTest::WorkerKeepsTheSequenceOrder() {
  QTemporaryDir trace_dir;
  BusWorker worker;
  worker.Install(std::make_unique<StationBus>(Table({{3, "absent=6"}}), StandardBoardKinds(),
                                              std::make_unique<GpibTrace>(trace_dir.path())));
  LoadInputs inputs;
  inputs.test_id = QStringLiteral("DMM-01");
  inputs.command_lines = {QStringLiteral("*RST"), QStringLiteral("CONF:VOLT:DC")};
  inputs.interface_slots[1] = {true, QStringLiteral("3"), QStringLiteral("6")};
  inputs.card_installed = true;
  WindowlessSink sink;
  LoadSequence sequence(inputs, worker, sink);
  bool finished = false;
  sequence.Start([&finished] { finished = true; });
  QVERIFY(QTest::qWaitFor([&finished] { return finished; }));

  const QString enol =
      "\r\nibsta = &H8120 < ERR CMPL CIC>\r\niberr = ENOL <No Listener>\r\nibcnt = 0x0";
  QCOMPARE(sink.boxes, (QStringList{"Error Sending Command Line." + enol,
                                    "Error Sending Command Line." + enol}));
  QFile trace(trace_dir.filePath("GpibTrace.csv"));
  worker.Flush();
  QVERIFY(trace.open(QIODevice::ReadOnly));
  QStringList calls;
  for (const QByteArray& line : trace.readAll().split('\n').mid(1)) {
    if (!line.isEmpty()) calls << QString::fromUtf8(line.split(',').value(3));
  }
  QCOMPARE(calls, (QStringList{"SendIFC", "Send", "ibonl", "Send", "ibonl"}));
}

void StationBusTest::DriversAreMadeHereAndUsedAndDestroyedOnTheWorker() {
  // Where each step of a driver's life ran.
  struct Threads {
    QThread* made = nullptr;
    QThread* called = nullptr;
    QThread* destroyed = nullptr;
  };
  class ThreadNotingBoard : public SimulatedBoard {
   public:
    explicit ThreadNotingBoard(Threads& threads) : threads_(threads) {
      threads_.made = QThread::currentThread();
    }
    ~ThreadNotingBoard() override { threads_.destroyed = QThread::currentThread(); }
    void SendIFC(std::int16_t board) override {
      threads_.called = QThread::currentThread();
      SimulatedBoard::SendIFC(board);
    }

   private:
    Threads& threads_;
  };
  Threads threads;
  BoardKinds kinds = StandardBoardKinds();
  BoardKind noting = SimulatedBoardKind();
  noting.name = QStringLiteral("noting");
  noting.read = [&threads](const QString&) -> Result<BoardSetup> {
    return BoardSetup{[&threads](int) -> std::unique_ptr<GpibDriver> {
                        return std::make_unique<ThreadNotingBoard>(threads);
                      },
                      QString()};
  };
  kinds.push_back(noting);
  BoardTable table;
  table.Set(0, Must(ReadBoardEntry(noting, QString())));
  {
    BusWorker worker;
    worker.Install(std::make_unique<StationBus>(table, kinds, nullptr));
    bool done = false;
    worker.Run({BusCall::SendIfc(0)}, [&done](const BusOutcomes&) { done = true; });
    QVERIFY(QTest::qWaitFor([&done] { return done; }));
  }
  QCOMPARE(threads.made, QThread::currentThread());
  QVERIFY(threads.called && threads.called != QThread::currentThread());
  QCOMPARE(threads.destroyed, threads.called);
}

// The example station works as it stands: its slots 1 and 2 reach instruments on its simulated
// board 0, and slot 3's address is left empty for practice.
void StationBusTest::ExampleStationLoadsOnSimulatedBoards() {
  StationDir dir;
  dir.WriteStation({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  for (const char* name : {"GpibBoards.ini", "CommandsParams.ini"}) {
    QFile example(QStringLiteral(QUARVEL_SOURCE_DIR "/examples/station/") + QLatin1String(name));
    QVERIFY(example.open(QIODevice::ReadOnly));
    dir.Write(QLatin1String(name), example.readAll());
  }
  RunningStation station(dir.Folder(), StandardBoardKinds());
  QVERIFY(station.Start());
  QVERIFY(station.dialogs.messages.isEmpty());
  for (int slot = 1; slot <= 2; ++slot) {
    InterfaceSlots(station.window())[static_cast<std::size_t>(slot - 1)].selection->setChecked(
        true);
    QVERIFY(station.Load());
  }
  QCOMPARE(Control<ActionsLogView>(station.window(), "ReadingsList")->count(), 6);
  QVERIFY(station.dialogs.messages.isEmpty());
  QVERIFY(QFile::exists(dir.Path("GpibTrace.csv")));

  // Slot 3, board 0's address 3, has no instrument.
  InterfaceSlots(station.window())[2].selection->setChecked(true);
  QVERIFY(station.Load());
  QCOMPARE(station.dialogs.messages.size(), 2);
  QVERIFY(station.dialogs.messages[0].text.contains("iberr = ENOL <No Listener>"));
}

QTEST_MAIN(StationBusTest)
#include "test_station_bus.moc"
