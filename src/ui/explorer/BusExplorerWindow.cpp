#include "ui/explorer/BusExplorerWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <utility>

#include "core/explorer/ExplorerSession.h"

namespace {

// How soon the status line looks again at the call on the bus while the session is busy.
constexpr int kProgressMs = 100;

}  // namespace

BusExplorerWindow::BusExplorerWindow(ExplorerSession& session, const QString& folder,
                                     std::function<QString()> call_in_progress, QWidget* parent)
    : QWidget(parent), session_(session), call_in_progress_(std::move(call_in_progress)) {
  setWindowTitle(QStringLiteral("Quarvel Bus Explorer - %1").arg(QDir::toNativeSeparators(folder)));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeBoardRow());

  instrument_list_ = new QListWidget(this);
  instrument_list_->setObjectName(QStringLiteral("lstInstruments"));
  layout->addWidget(instrument_list_, 1);

  layout->addWidget(MakeCommandRow());

  log_view_ = new QPlainTextEdit(this);
  log_view_->setObjectName(QStringLiteral("txtLog"));
  log_view_->setReadOnly(true);
  log_view_->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(log_view_, 2);

  auto* bottom = new QHBoxLayout;
  status_label_ = new QLabel(this);
  status_label_->setObjectName(QStringLiteral("lblStatus"));
  bottom->addWidget(status_label_, 1);
  QPushButton* copy = Button(QStringLiteral("&Copy log"), "cmdCopy", this);
  connect(copy, &QPushButton::clicked, this, &BusExplorerWindow::CopyLog);
  bottom->addWidget(copy);
  layout->addLayout(bottom);

  connect(&session_, &ExplorerSession::LogLineAdded, log_view_, &QPlainTextEdit::appendPlainText);
  connect(&session_, &ExplorerSession::InstrumentsChanged, this,
          &BusExplorerWindow::ShowInstruments);
  connect(&session_, &ExplorerSession::BusyChanged, this, &BusExplorerWindow::ShowBusy);
  connect(instrument_list_, &QListWidget::currentRowChanged, this,
          &BusExplorerWindow::ChooseListedInstrument);
  progress_timer_.setInterval(kProgressMs);
  connect(&progress_timer_, &QTimer::timeout, this, &BusExplorerWindow::ShowCallInProgress);

  for (const QString& line : session_.Log()) log_view_->appendPlainText(line);
  ShowInstruments();
  ShowBusy(session_.Busy());
  resize(720, 560);
}

QWidget* BusExplorerWindow::MakeBoardRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("&Board:"), row);
  board_box_ = new QComboBox(row);
  board_box_->setObjectName(QStringLiteral("cboBoard"));
  for (const ExplorerSession::Board& board : session_.Boards()) {
    board_box_->addItem(board.Text(), board.index);
  }
  board_box_->setCurrentIndex(board_box_->findData(session_.ChosenBoard()));
  label->setBuddy(board_box_);
  connect(board_box_, &QComboBox::currentIndexChanged, this,
          [this] { session_.ChooseBoard(board_box_->currentData().toInt()); });
  layout->addWidget(label);
  layout->addWidget(board_box_, 1);
  connect(Button(QStringLiteral("&Scan"), "cmdScan", row), &QPushButton::clicked, &session_,
          &ExplorerSession::Scan);
  connect(Button(QStringLiteral("&Identify"), "cmdIdentify", row), &QPushButton::clicked, &session_,
          &ExplorerSession::Identify);
  // A scan asks only which addresses listen; an instrument is sent *IDN? when asked by Identify.
  row->findChild<QPushButton*>(QStringLiteral("cmdScan"))
      ->setToolTip(QStringLiteral("Lists the addresses 1 to 30 that listen; sends no *IDN?"));
  return row;
}

QWidget* BusExplorerWindow::MakeCommandRow() {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QStringLiteral("&Address:"), row);
  address_box_ = new QSpinBox(row);
  address_box_->setObjectName(QStringLiteral("spnAddress"));
  address_box_->setRange(0, ExplorerAction::kLastAddress);
  address_box_->setValue(session_.ChosenAddress());
  label->setBuddy(address_box_);
  connect(address_box_, &QSpinBox::valueChanged, &session_, &ExplorerSession::ChooseAddress);
  command_box_ = new QLineEdit(row);
  command_box_->setObjectName(QStringLiteral("txtCommand"));
  command_box_->setPlaceholderText(
      QStringLiteral("Command line; Enter queries when it ends with ?, writes otherwise"));
  command_box_->installEventFilter(this);
  connect(command_box_, &QLineEdit::returnPressed, this, &BusExplorerWindow::EnterCommand);
  layout->addWidget(label);
  layout->addWidget(address_box_);
  layout->addWidget(command_box_, 1);
  connect(Button(QStringLiteral("&Write"), "cmdWrite", row), &QPushButton::clicked, this,
          [this] { session_.Write(command_box_->text()); });
  connect(Button(QStringLiteral("&Read"), "cmdRead", row), &QPushButton::clicked, &session_,
          &ExplorerSession::Read);
  connect(Button(QStringLiteral("&Query"), "cmdQuery", row), &QPushButton::clicked, this,
          [this] { session_.Query(command_box_->text()); });
  connect(Button(QStringLiteral("C&lear"), "cmdClear", row), &QPushButton::clicked, &session_,
          &ExplorerSession::Clear);
  connect(Button(QStringLiteral("&Poll"), "cmdPoll", row), &QPushButton::clicked, &session_,
          &ExplorerSession::Poll);
  return row;
}

QPushButton* BusExplorerWindow::Button(const QString& caption, const char* name, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  // Enter in the command box belongs to the command box, never to a button.
  button->setAutoDefault(false);
  if (parent != this && parent->layout()) parent->layout()->addWidget(button);
  return button;
}

bool BusExplorerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == command_box_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      const std::optional<QString> line =
          key == Qt::Key_Up ? session_.HistoryUp(command_box_->text()) : session_.HistoryDown();
      if (line) command_box_->setText(*line);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void BusExplorerWindow::ShowInstruments() {
  const QSignalBlocker quiet(instrument_list_);
  instrument_list_->clear();
  for (const int address : session_.Instruments()) {
    const QString answer = session_.Answer(address);
    auto* item =
        new QListWidgetItem(answer.isEmpty() ? QString::number(address)
                                             : QStringLiteral("%1\t%2").arg(address).arg(answer),
                            instrument_list_);
    item->setData(Qt::UserRole, address);
    if (address == session_.ChosenAddress()) instrument_list_->setCurrentItem(item);
  }
  const QSignalBlocker quiet_address(address_box_);
  address_box_->setValue(session_.ChosenAddress());
}

void BusExplorerWindow::ChooseListedInstrument() {
  const QListWidgetItem* item = instrument_list_->currentItem();
  if (!item) return;
  // Through the box, which passes it on to the session.
  address_box_->setValue(item->data(Qt::UserRole).toInt());
}

void BusExplorerWindow::ShowBusy(bool busy) {
  if (busy) {
    progress_timer_.start();
    ShowCallInProgress();
  } else {
    progress_timer_.stop();
    status_label_->setText(QStringLiteral("Ready"));
  }
}

void BusExplorerWindow::ShowCallInProgress() {
  const QString call = call_in_progress_ ? call_in_progress_() : QString();
  status_label_->setText(call.isEmpty() ? QStringLiteral("Busy")
                                        : QStringLiteral("Busy: %1").arg(call));
}

void BusExplorerWindow::EnterCommand() {
  session_.Enter(command_box_->text());
  command_box_->clear();
}

void BusExplorerWindow::CopyLog() { QApplication::clipboard()->setText(session_.LogText()); }
