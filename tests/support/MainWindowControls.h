#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <array>

#include "ui/station/InterfaceSlot.h"
#include "ui/toolkit/Clickable.h"
#include "ui/toolkit/MultiLineTextBox.h"
#include "ui/toolkit/SortedListBox.h"

class QuarvilTest;

// The main window's controls as a test finds them: by their names, as the window's own
// definition gives them. The window keeps its controls to itself; a test works them as a user
// would, through this.
struct MainWindowControls {
  explicit MainWindowControls(const QuarvilTest& window);

  // The three interface columns, left to right.
  std::array<InterfaceSlot, 3> Slots() const {
    return {InterfaceSlot{1, ChkInt1, txtBI1, txtPA1}, InterfaceSlot{2, ChkInt2, txtBI2, txtPA2},
            InterfaceSlot{3, ChkInt3, txtBI3, txtPA3}};
  }

  QListWidget* ReadingsList;
  QCheckBox* ChkInt1;
  QCheckBox* ChkInt2;
  QCheckBox* ChkInt3;
  QLabel* Label4;
  QLabel* Label9;
  TextBox* txtBI1;
  TextBox* txtBI2;
  TextBox* txtBI3;
  TextBox* txtPA1;
  TextBox* txtPA2;
  TextBox* txtPA3;
  std::array<TextBox*, 2> txtCommand;
  QPushButton* cmdLoadTest;
  QPushButton* cmdAddFind;
  QPushButton* cmdDelete;
  SortedListBox* lstTestIDs;
  TextBox* txtTestId;
  QPushButton* cmdOperatorProgrammer;
  QPushButton* cmdChangePassword;
  TextBox* txtPassword;
  TextBox* txtPasswordEntry;
  MultiLineTextBox* txtTestInstructions;
  QPushButton* cmdEnterPassword;
  QCheckBox* chkCardInstalled;
  ClickableLabel* Help;
  ClickableLabel* About;
  QCheckBox* ChkProgStarted;
};

inline MainWindowControls Ui(const QuarvilTest& window) { return MainWindowControls(window); }
