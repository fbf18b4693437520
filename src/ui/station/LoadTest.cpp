#include "ui/station/LoadTest.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QToolTip>
#include <algorithm>

#include "core/bus/BusWorker.h"
#include "core/common/Dialogs.h"
#include "ui/station/QuarvilTest.h"

LoadTest::LoadTest(QuarvilTest& window, BusWorker& bus, Dialogs& dialogs, StationSession& session)
    : window_(window), bus_(bus), dialogs_(dialogs), session_(session) {
  bus_.MarkSetupNotDone();
  connect(&window_, &QuarvilTest::LoadTestClicked, this, &LoadTest::Run);
  show_call_timer_.setInterval(kShowCallAfterMs);
  connect(&show_call_timer_, &QTimer::timeout, this, &LoadTest::ShowCallInProgress);
  window_.installEventFilter(this);
}

LoadTest::~LoadTest() {
  if (wait_cursor_) QGuiApplication::restoreOverrideCursor();
}

void LoadTest::Run() {
  // A load on the bus is not interrupted, and a click meanwhile is not kept for later.
  if (Busy()) return;
  sequence_ = std::make_unique<LoadSequence>(window_.ShownLoadInputs(), bus_, *this);
  sequence_->Start([this] { Finished(); });
}

void LoadTest::Finished() {
  // The sequence stays until the next load: this runs from inside it.
  if (!close_pending_) return;
  close_pending_ = false;
  QTimer::singleShot(0, &window_, [this] { window_.close(); });
}

bool LoadTest::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Close && Busy()) {
    // The call on the bus cannot be interrupted: the window closes once it has come back.
    event->ignore();
    close_pending_ = true;
    sequence_->Stop();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void LoadTest::InsertLogLine(const QString& line) { window_.AddActionLine(line); }

QTime LoadTest::CurrentTime() { return dialogs_.CurrentTime(); }

void LoadTest::ShowError(const QString& text) {
  dialogs_.MessageBox(text, QStringLiteral("Error"), MessageButtons::Ok, MessageIcon::Exclamation);
}

void LoadTest::BusBusy(bool busy) {
  if (busy == wait_cursor_) return;
  wait_cursor_ = busy;
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    show_call_timer_.start();
    return;
  }
  QGuiApplication::restoreOverrideCursor();
  show_call_timer_.stop();
  if (!window_.toolTip().isEmpty()) {
    window_.setToolTip(QString());
    QToolTip::hideText();
  }
}

void LoadTest::LoadEnded(const LoadSummary& summary) { session_.RecordLoad(summary); }

void LoadTest::ShowCallInProgress() {
  const QString call = bus_.CallInProgress();
  if (call.isEmpty()) return;
  const QString tip = QStringLiteral("Load Test is waiting for the bus: %1").arg(call);
  if (window_.toolTip() == tip) return;
  window_.setToolTip(tip);
  if (window_.underMouse()) QToolTip::showText(QCursor::pos(), tip, &window_);
}
