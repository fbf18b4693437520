#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "core/access/AccessModel.h"
#include "core/common/Result.h"
#include "core/common/StationFolder.h"
#include "core/records/RecordView.h"
#include "core/settings/StationSettings.h"

class FolderLock;
class LoadRecorder;
struct LoadSummary;
class PgConnectionPool;
class StoreThread;

// The running station without its window: the access mode and password, the slot texts and
// "Card Installed" as the window shows them, the two record views, and the station folder it
// holds while it runs. The main window renders this state and forwards the user's edits here;
// the start-up and every save of the settings file run here. What the user must hear of without
// being asked anything (a step that failed while the station goes on) is told through Told; the
// start-up asks nothing.
class StationSession : public QObject {
  Q_OBJECT
 public:
  // A further station file for the start-up to read after the settings; a failure keeps the
  // station from starting, with the message saying what is wrong.
  using StartStep = std::function<Result<void>()>;

  explicit StationSession(StationFolder folder);
  ~StationSession() override;

  const StationFolder& Folder() const { return folder_; }
  AccessModel& Access() { return access_; }
  const AccessModel& Access() const { return access_; }

  // The main record view, whose current record the bound fields show, and the one that only
  // checks whether an ID exists.
  RecordView& datCommands() { return main_view_; }
  RecordView& datCommandsChk() { return check_view_; }
  // The thread on which both views make their calls; its Busy signal tells the window to show
  // that the station is waiting for the record store.
  StoreThread& Store() { return *store_thread_; }

  void AddStartStep(StartStep step) { start_steps_.push_back(std::move(step)); }

  // The start-up, in the station folder: opens the record store, reads
  // the settings, runs the further steps and takes the folder for this station. Nothing is
  // written before all of them succeeded (a refused start leaves every file and the database as
  // they were); a failure names what is wrong. Then a database made before the change history
  // gets it, a password that the settings file held in the clear is written back as its hash,
  // and the start mode is applied.
  Result<void> Start();
  // The start-up's first step: opens the record store that the location file names, and lists
  // its tests through RecordStoreOpened.
  Result<void> OpenRecordStore();

  // The slot texts and "Card Installed" as shown; the window forwards every edit.
  const StationSettings& Shown() const { return shown_; }
  void SetBoardIndex(int slot, const QString& text) { shown_.board_index.at(slot) = text; }
  void SetPrimaryAddress(int slot, const QString& text) { shown_.primary_address.at(slot) = text; }
  void SetCardInstalled(bool installed) { shown_.card_installed = installed; }

  // Keeps the load on record in the test database (table LoadRecords), off the window's thread.
  // A row that cannot be written is told once per run; the loads go on regardless.
  void RecordLoad(const LoadSummary& summary);
  // Waits until every load handed over so far is written (or has failed).
  void FlushLoadRecords();

  // Saves the shown slots and "Card Installed" with the password in force. On a failure the old
  // file stays, and the message says why.
  Result<void> SaveSettings();

 signals:
  // The start-up has opened the record store; these are the IDs of its tests.
  void RecordStoreOpened(const QStringList& test_ids);
  // Something the user must hear of, with the title of its message: a step that failed while the
  // station goes on.
  void Told(const QString& message, const QString& title);

 private:
  void LogInAhead();
  QString SettingsFile() const;
  Result<void> LoadSettings();
  void PrepareRecordStore();
  Result<void> HoldStationFolder();
  void StartLoadRecords();
  Result<void> WriteSettings(const StoredPassword& password);
  void WritePasswordAsHash();

  StationFolder folder_;
  RecordView main_view_{QStringLiteral("Tests")};
  RecordView check_view_{QStringLiteral("TestsChk")};
  AccessModel access_;
  StationSettings shown_;
  std::vector<StartStep> start_steps_;
  std::unique_ptr<FolderLock> folder_lock_;  // held for the session's whole life
  // The connections the views and the start-up's checks share: one to a library.
  std::shared_ptr<PgConnectionPool> connections_;
  // The views' calls go one at a time through it, so that a frozen database never holds the
  // window's thread.
  std::shared_ptr<StoreThread> store_thread_;
  bool password_in_clear_on_disk_ = false;  // line 7 as read held a clear password
  bool password_unmarked_on_disk_ = false;  // line 7 holds a hash without its start mark
  std::unique_ptr<LoadRecorder> load_recorder_;
  bool load_record_failure_told_ = false;
};
