#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <memory>

#include "core/loading/LoadSequence.h"
#include "core/station/StationSession.h"
#include "ui/station/BoundFields.h"
#include "ui/station/IdListAdapter.h"
#include "ui/station/InterfaceSlot.h"
#include "ui/toolkit/Clickable.h"
#include "ui/toolkit/MultiLineTextBox.h"
#include "ui/toolkit/SortedListBox.h"

class BoardTable;
class Dialogs;

// The station's main window. It renders the station session (the slots, "Card Installed", the
// access mode and the password prompt, the shown test and the test list) and forwards what the
// user does to it: typing in the slot boxes and the card flag goes to the session, the mode and
// password controls to its access model, and the buttons and labels that start a command raise
// a signal for the command that runs it. The controls are the window's own; the commands reach
// it only through the operations below.
class ActionsLogView;

class QuarvilTest : public QWidget {
  Q_OBJECT
 public:
  QuarvilTest(StationSession& session, Dialogs& dialogs, QWidget* parent = nullptr);
  ~QuarvilTest() override;

  // Main-window operations.
  void ClearReadings();
  void ApplyOperatorMode();
  void ApplyProgrammerMode();
  // Lays the window out for the access model's mode.
  void RenderMode();

  // What Load Test works from: the texts and ticks shown at this moment.
  LoadInputs ShownLoadInputs() const;
  // Puts a line at the top of the Actions log.
  void AddActionLine(const QString& line);
  // Names each slot's board kind in its board-index box's tooltip.
  void ShowBoardKinds(const BoardTable& table);
  // The test list as the record commands work it.
  IdListView& TestList() { return *test_list_; }

 signals:
  // The start-up could not open the station's files; the message has been shown.
  void StartupFailed(const QString& message);
  void LoadTestClicked();
  // The user chose a test in the list (see IdListClicks), or clicked Add/Find or Delete.
  void TestChosen();
  void AddFindClicked();
  void DeleteClicked();
  void HelpClicked();
  void AboutClicked();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void WireSlots();
  void WireCommands();
  void RunStartup();
  void RenderSettings();
  void SelectSlot(QCheckBox* box, bool ticked);
  bool CheckSlotBox(TextBox* box);
  // Saves the settings as shown; a failure is told in a box, and the old file stays.
  void SaveSettings();
  std::array<InterfaceSlot, 3> Slots() const;

  StationSession& session_;
  Dialogs& dialogs_;

  // Controls, in tab order.
  ActionsLogView* ReadingsList;
  QLabel* Readings;
  QCheckBox* ChkInt1;
  QCheckBox* ChkInt2;
  QCheckBox* ChkInt3;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  TextBox* txtBI1;
  TextBox* txtBI2;
  TextBox* txtBI3;
  TextBox* txtPA1;
  TextBox* txtPA2;
  TextBox* txtPA3;
  std::array<TextBox*, 2> txtCommand;
  QLabel* Label6;
  QPushButton* cmdLoadTest;
  QPushButton* cmdAddFind;
  QPushButton* cmdDelete;
  SortedListBox* lstTestIDs;
  QLabel* Label7;
  TextBox* txtTestId;
  QLabel* Label8;
  QPushButton* cmdOperatorProgrammer;
  QPushButton* cmdChangePassword;
  TextBox* txtPassword;
  TextBox* txtPasswordEntry;
  QLabel* Label9;
  QLabel* Label10;
  MultiLineTextBox* txtTestInstructions;
  QPushButton* cmdEnterPassword;
  QLabel* Label11;
  QCheckBox* chkCardInstalled;
  ClickableLabel* Help;
  ClickableLabel* About;
  QCheckBox* ChkProgStarted;

  std::unique_ptr<BoundFields> bound_fields_;
  std::unique_ptr<IdListAdapter> test_list_;
};
