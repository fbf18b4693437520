#include "support/RunningStation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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
    kind.make = [&driver](int, const QString&) -> std::unique_ptr<GpibDriver> {
      return std::make_unique<SharedDriver>(driver);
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

void RecordingGpibBoard::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                              int end_mode) {
  calls.append({QStringLiteral("Send"), board, address, bytes, end_mode});
  Answer();
}

void RecordingGpibBoard::ibonl(int unit, int value) {
  calls.append({QStringLiteral("ibonl"), unit, value, {}, 0});
  Answer();
}

RunningStation::RunningStation() : station_(dialogs, EveryUnlistedBoardOn(board)) {}

RunningStation::RunningStation(GpibDriver& driver)
    : station_(dialogs, EveryUnlistedBoardOn(driver)) {}

RunningStation::RunningStation(BoardKinds kinds) : station_(dialogs, std::move(kinds)) {}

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

LoadTest& RunningStation::load_test() { return *window().findChild<LoadTest*>(); }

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
