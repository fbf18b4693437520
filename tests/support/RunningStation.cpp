#include "support/RunningStation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>
#include <QTimer>

#include "core/bus/BusWorker.h"
#include "core/bus/StandardBoardKinds.h"
#include "support/MainWindowControls.h"
#include "ui/station/LoadTest.h"

namespace {

// Hands every call to a driver that the test owns and looks at after the loads.
class SharedDriver : public GpibDriver {
 public:
  explicit SharedDriver(GpibDriver& driver) : driver_(driver) {}
  void MarkSetupNotDone() override { driver_.MarkSetupNotDone(); }
  void SendIFC(std::int16_t board) override { driver_.SendIFC(board); }
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override {
    driver_.Send(board, address, bytes, end_mode);
  }
  void FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                std::vector<std::int16_t>& found, int limit) override {
    driver_.FindLstn(board, addresses, found, limit);
  }
  void Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int max_bytes,
               int termination) override {
    driver_.Receive(board, address, bytes, max_bytes, termination);
  }
  void DevClear(std::int16_t board, std::int16_t address) override {
    driver_.DevClear(board, address);
  }
  void ReadStatusByte(std::int16_t board, std::int16_t address,
                      std::int16_t& status_byte) override {
    driver_.ReadStatusByte(board, address, status_byte);
  }
  void ibonl(int unit, int value) override { driver_.ibonl(unit, value); }
  GpibStatus Status() const override { return driver_.Status(); }
  QString SetupFailure() const override { return driver_.SetupFailure(); }

 private:
  GpibDriver& driver_;
};

}  // namespace

BoardKinds EveryUnlistedBoardOn(GpibDriver& driver) {
  BoardKinds kinds = StandardBoardKinds();
  for (BoardKind& kind : kinds) {
    if (kind.name != QLatin1String("linux-gpib")) continue;
    kind.read = [&driver](const QString&) -> Result<BoardSetup> {
      return BoardSetup{[&driver](int) -> std::unique_ptr<GpibDriver> {
                          return std::make_unique<SharedDriver>(driver);
                        },
                        QString()};
    };
  }
  return kinds;
}

void RecordingGpibBoard::Answer() {
  status_ = next_statuses.isEmpty() ? GpibStatus{} : next_statuses.takeFirst();
}

void RecordingGpibBoard::SendIFC(std::int16_t board) {
  calls.append({QStringLiteral("SendIFC"), board, 0, {}, 0});
  Answer();
}

void RecordingGpibBoard::FindLstn(std::int16_t board, const std::vector<std::int16_t>&,
                                  std::vector<std::int16_t>& found, int) {
  calls.append({QStringLiteral("FindLstn"), board, 0, {}, 0});
  found.clear();
  Answer();
}

void RecordingGpibBoard::Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int,
                                 int) {
  calls.append({QStringLiteral("Receive"), board, address, {}, 0});
  bytes.clear();
  Answer();
}

void RecordingGpibBoard::DevClear(std::int16_t board, std::int16_t address) {
  calls.append({QStringLiteral("DevClear"), board, address, {}, 0});
  Answer();
}

void RecordingGpibBoard::ReadStatusByte(std::int16_t board, std::int16_t address,
                                        std::int16_t& status_byte) {
  calls.append({QStringLiteral("ReadStatusByte"), board, address, {}, 0});
  status_byte = 0;
  Answer();
}

void RecordingGpibBoard::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                              int end_mode) {
  calls.append({QStringLiteral("Send"), board, address, bytes, end_mode});
  Answer();
}

void RecordingGpibBoard::ibonl(int unit, int value) {
  calls.append({QStringLiteral("ibonl"), unit, value, {}, 0});
  Answer();
}

namespace {

// The station runs in the test's station folder, which the test has made its working directory.
StationFolder TestFolder() { return StationFolder(QDir::currentPath()); }

}  // namespace

RunningStation::RunningStation() : station_(dialogs, EveryUnlistedBoardOn(board), TestFolder()) {}

RunningStation::RunningStation(GpibDriver& driver)
    : station_(dialogs, EveryUnlistedBoardOn(driver), TestFolder()) {}

RunningStation::RunningStation(BoardKinds kinds)
    : station_(dialogs, std::move(kinds), TestFolder()) {}

RunningStation::~RunningStation() = default;

bool RunningStation::Start() {
  // The window marks the start-up as run before the session starts, so the mark alone does not
  // say that the station started: a refused start-up is told by its signal.
  bool refused = false;
  const QMetaObject::Connection watch = QObject::connect(&window(), &QuarvilTest::StartupFailed,
                                                         &window(), [&refused] { refused = true; });
  station_.Show();
  const bool started = QTest::qWaitForWindowActive(&window()) &&
                       QTest::qWaitFor([this] { return Ui(window()).ChkProgStarted->isChecked(); });
  QObject::disconnect(watch);
  station_.Bus().Flush();
  return started && !refused;
}

LoadTest& RunningStation::load_test() { return station_.Load(); }

bool RunningStation::Load() {
  Ui(window()).cmdLoadTest->click();
  return WaitForLoad();
}

bool RunningStation::WaitForLoad() {
  // Woken by each event the load's answers bring, rather than polling in steps of 10 ms as
  // qWaitFor does, so that a load takes the test as long as it takes the bus. The timer wakes the
  // wait should the events stop while the load still runs.
  const QDeadlineTimer deadline(30000);
  QTimer wake;
  wake.start(50);
  while (load_test().Busy()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}
