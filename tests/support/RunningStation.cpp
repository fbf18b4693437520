#include "support/RunningStation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include "core/bus/BusWorker.h"
#include "core/bus/StandardBoardKinds.h"
#include "support/WindowControl.h"
#include "ui/station/LoadTest.h"

RunningStation::RunningStation(const StationFolder& folder)
    : station_(dialogs, EveryUnlistedBoardOn(board), folder) {}

RunningStation::RunningStation(const StationFolder& folder, GpibDriver& driver)
    : station_(dialogs, EveryUnlistedBoardOn(driver), folder) {}

RunningStation::RunningStation(const StationFolder& folder, BoardKinds kinds)
    : station_(dialogs, std::move(kinds), folder) {}

RunningStation::~RunningStation() = default;

bool RunningStation::Start() {
  // The window marks the start-up as run before the session starts, so the mark alone does not
  // say that the station started: a refused start-up is told by its signal.
  bool refused = false;
  const QMetaObject::Connection watch = QObject::connect(&window(), &QuarvilTest::StartupFailed,
                                                         &window(), [&refused] { refused = true; });
  station_.Show();
  const bool started = QTest::qWaitForWindowActive(&window()) && QTest::qWaitFor([this] {
                         return Control<QCheckBox>(window(), "ChkProgStarted")->isChecked();
                       });
  QObject::disconnect(watch);
  station_.Bus().Flush();
  return started && !refused;
}

LoadTest& RunningStation::load_test() { return station_.Load(); }

bool RunningStation::Load() {
  Control<QPushButton>(window(), "cmdLoadTest")->click();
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
