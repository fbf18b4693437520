#include "support/RunningStation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QTimer>

#include "core/bus/BusWorker.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/records/LiveChanges.h"
#include "core/records/RecordCatalog.h"
#include "support/WindowControl.h"
#include "ui/station/LoadTest.h"
#include "ui/station/RecordCommands.h"

namespace {

// Longer than a listener's connect may take before it is given up (its deadline).
constexpr int kListenerWaitMs = 10000;

}  // namespace

RunningStation::RunningStation(const StationFolder& folder)
    : station_(dialogs, EveryUnlistedBoardOn(board), folder) {}

RunningStation::RunningStation(const StationFolder& folder, GpibDriver& driver)
    : station_(dialogs, EveryUnlistedBoardOn(driver), folder) {}

RunningStation::RunningStation(const StationFolder& folder, BoardKinds kinds)
    : station_(dialogs, std::move(kinds), folder) {}

RunningStation::~RunningStation() = default;

bool RunningStation::Start(bool until_hearing) {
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
  if (started && !refused && until_hearing) {
    // A listener that cannot connect is the test's to see (the list marked stale).
    (void)QTest::qWaitFor([this] { return station_.Records().Commands().Live().Hearing(); },
                          kListenerWaitMs);
  }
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
