#pragma once

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/access/AccessModel.h"
#include "core/common/Result.h"
#include "core/common/StationError.h"
#include "core/records/RecordView.h"
#include "ui/station/BoundFields.h"
#include "ui/station/InterfaceSlot.h"
#include "ui/toolkit/Clickable.h"
#include "ui/toolkit/MultiLineTextBox.h"
#include "ui/toolkit/SortedListBox.h"

class Dialogs;
class FolderLock;

// The station's main window. Its controls hold all of the station's state while it runs: the
// interface slots, the stored password, whether a GPIB card is installed, the access mode (the
// caption of the mode button) and whether the start-up has run. The commands behind the buttons
// live in their own classes, which are given this window and connect themselves to its controls.
class QuarvilTest : public QWidget {
  Q_OBJECT
 public:
  explicit QuarvilTest(Dialogs& dialogs, QWidget* parent = nullptr);
  ~QuarvilTest() override;

  Dialogs& dialogs() const { return dialogs_; }
  // The access mode and the password, as the mode and password controls act on them.
  AccessModel& Access() { return access_; }
  std::array<InterfaceSlot, 3> Slots() const;

  // Main-window operations.
  void ClearReadings();
  void ApplyOperatorMode();
  void ApplyProgrammerMode();
  // Lays the window out for the access model's mode.
  void RenderMode();
  void LoadStationSettings();  // throws StartupError
  // Saves the shown slots and "Card Installed" with the password in force. A failure is reported
  // to the user, and the old file stays.
  bool SaveStationSettings();
  // Saves with this password; a failure is reported, followed by consequence when given.
  bool SaveStationSettings(const StoredPassword& password, const QString& consequence = {});
  void OpenRecordStore();  // throws StartupError
  // A further station file for the start-up to read after the settings; it throws StartupError.
  void AddStartupStep(std::function<void()> step) { startup_steps_.push_back(std::move(step)); }

  // Controls, in tab order.
  QListWidget* ReadingsList;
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

  // The two record views, below the client area: the main one, whose current record the bound
  // fields show, and the one that only checks whether an ID exists.
  RecordView datCommands{QStringLiteral("Tests")};
  RecordView datCommandsChk{QStringLiteral("TestsChk")};

 signals:
  // The start-up could not open the station's files; the message has been shown.
  void StartupFailed(const QString& message);
  // The start-up has opened the record store and listed its tests.
  void RecordStoreOpened();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls();
  void SetTabOrder();
  void WireSlots();
  void RunStartup();
  void HoldStationFolder();  // throws StartupError
  void WritePasswordAsHash();
  Result<void> WriteStationSettings(const StoredPassword& password);
  void SelectSlot(QCheckBox* box, bool ticked);
  bool CheckSlotBox(TextBox* box);

  Dialogs& dialogs_;
  AccessModel access_;
  std::unique_ptr<BoundFields> bound_fields_;
  std::vector<std::function<void()>> startup_steps_;
  std::unique_ptr<FolderLock> folder_lock_;  // held for the window's whole life
  bool password_in_clear_on_disk_ = false;   // line 7 as read held a clear password
};

// A failure that keeps the station from starting: a station file missing or malformed.
class StartupError : public StationError {
 public:
  using StationError::StationError;
};
