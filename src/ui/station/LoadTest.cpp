#include "ui/station/LoadTest.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QToolTip>
#include <algorithm>

#include "core/bus/BusWorker.h"
#include "core/common/Dialogs.h"
#include "ui/station/QuarvilTest.h"

LoadTest::LoadTest(QuarvilTest& window, BusWorker& bus)
    : QObject(&window), window_(window), bus_(bus) {
  bus_.MarkSetupNotDone();
  connect(window_.cmdLoadTest, &QPushButton::clicked, this, &LoadTest::Run);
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
  sequence_ = std::make_unique<LoadSequence>(ShownInputs(), bus_, *this);
  sequence_->Start([this] { Finished(); });
}

LoadInputs LoadTest::ShownInputs() const {
  LoadInputs inputs;
  inputs.test_id = window_.txtTestId->text();
  inputs.command_lines = {window_.txtCommand[0]->text(), window_.txtCommand[1]->text()};
  const auto columns = window_.Slots();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    inputs.interface_slots[i] = {columns[i].selection->checkState() == Qt::Checked,
                                 columns[i].board_index->text(),
                                 columns[i].primary_address->text()};
  }
  inputs.card_installed = window_.chkCardInstalled->checkState() != Qt::Unchecked;
  return inputs;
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

void LoadTest::InsertLogLine(const QString& line) {
  QListWidget* log = window_.ReadingsList;
  log->insertItem(0, line);
  // The log grows for the whole run, and the list lays out every line again after each insert.
  // A line that carries its size is laid out without being measured again, which keeps a load
  // as quick with thousands of lines in the log as with a few. (One size for all lines would be
  // quicker still, but the list would then no longer scroll to the end of its widest line.)
  log->item(0)->setSizeHint(log->sizeHintForIndex(log->model()->index(0, 0)));
}

QTime LoadTest::CurrentTime() { return window_.dialogs().CurrentTime(); }

void LoadTest::ShowError(const QString& text) {
  window_.dialogs().MessageBox(text, QStringLiteral("Error"), MessageButtons::Ok,
                               MessageIcon::Exclamation);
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

void LoadTest::ShowCallInProgress() {
  const QString call = bus_.CallInProgress();
  if (call.isEmpty()) return;
  const QString tip = QStringLiteral("Load Test is waiting for the bus: %1").arg(call);
  if (window_.toolTip() == tip) return;
  window_.setToolTip(tip);
  if (window_.underMouse()) QToolTip::showText(QCursor::pos(), tip, &window_);
}
