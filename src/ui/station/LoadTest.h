#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "core/loading/LoadSequence.h"

class BusWorker;
class Dialogs;
class QuarvilTest;
class StationSession;

// Load Test behind cmdLoadTest: takes what the window shows at the click and runs the load
// sequence with the window as its log and its message boxes. The driver calls run on the bus
// worker, so the window stays alive while they last: it shows the wait cursor while a call is on
// the bus and, past half a second, names the call in the window's tool tip (which changes no
// layout and no text of the window). A click while a load runs is ignored. Nothing changed
// during a load reaches it, since it works from what was shown at the click, so the controls
// stay as they are. Closing the window during a load waits for the call on the bus, makes no
// further call, and then closes the window.
class LoadTest : public QObject, public LoadSink {
  Q_OBJECT
 public:
  static constexpr int kShowCallAfterMs = 500;

  // Marks the driver's per-thread setup as not done: this runs at the window's load.
  LoadTest(QuarvilTest& window, BusWorker& bus, Dialogs& dialogs, StationSession& session);
  ~LoadTest() override;

  void Run();
  bool Busy() const { return sequence_ && sequence_->Running(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Finished();
  void ShowCallInProgress();

 protected:
  void InsertLogLine(const QString& line) override;
  QTime CurrentTime() override;
  void ShowError(const QString& text) override;
  void BusBusy(bool busy) override;
  void LoadEnded(const LoadSummary& summary) override;

 private:
  QuarvilTest& window_;
  BusWorker& bus_;
  Dialogs& dialogs_;
  StationSession& session_;
  std::unique_ptr<LoadSequence> sequence_;
  QTimer show_call_timer_;
  bool wait_cursor_ = false;
  bool close_pending_ = false;
};
