#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

class ExplorerSession;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The Bus Explorer: the boards of the station's table, Scan and the instruments found with
// Identify, a command box with Write, Read, Query, Clear and Poll for the chosen address, and the
// session log with Copy. It only shows the session and forwards to it: the calls run on the bus
// worker, so the window answers while a call is slow or a board is held by another program, and
// the status line says which call the bus is on.
class BusExplorerWindow : public QWidget {
  Q_OBJECT
 public:
  // call_in_progress names the call on the bus at the moment ("Receive from address 5 on board
  // 0"), or gives nothing.
  BusExplorerWindow(ExplorerSession& session, const QString& folder,
                    std::function<QString()> call_in_progress, QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* MakeBoardRow();
  QWidget* MakeCommandRow();
  QPushButton* Button(const QString& caption, const char* name, QWidget* parent);
  void ShowInstruments();
  void ShowBusy(bool busy);
  void ShowCallInProgress();
  void ChooseListedInstrument();
  void EnterCommand();
  void CopyLog();

  ExplorerSession& session_;
  std::function<QString()> call_in_progress_;
  QTimer progress_timer_;
  QComboBox* board_box_ = nullptr;
  QListWidget* instrument_list_ = nullptr;
  QSpinBox* address_box_ = nullptr;
  QLineEdit* command_box_ = nullptr;
  QPlainTextEdit* log_view_ = nullptr;
  QLabel* status_label_ = nullptr;
};
