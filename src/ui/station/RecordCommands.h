#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include "core/records/ConflictQuestion.h"
#include "core/records/RecordView.h"

class LibraryWatch;
class QuarvilTest;
class StoreError;

// Runs the test list, Add/Find and Delete of the main window: choosing a test in lstTestIDs shows
// it (SelectTest), cmdAddFind finds or adds a test by ID (AddOrFindTest), cmdDelete deletes the
// shown test (DeleteTest). Test IDs are compared exactly: letter case and blanks count.
//
// A failure of the test database ends the command with a message that names the command and the
// failure; texts typed into the shown test stay in its fields, and a test is either added whole
// or not at all.
//
// On a shared test library, changes stored by other stations are shown as they arrive: the list
// is rebuilt keeping its selection, and the shown test is read anew unless typed changes are
// pending in it. While the library cannot be heard from, the list's tooltip says that it may be
// out of date; the next command connects again and rebuilds it.
class RecordCommands : public QObject {
  Q_OBJECT
 public:
  explicit RecordCommands(QuarvilTest& window);

  // The commands as the user starts them; each reports its own failures.
  void SelectTest();
  void AddOrFindTest();
  void DeleteTest();

  // Steps of the commands; a database failure throws StoreError.
  // Rebuilds lstTestIDs from the table (no item selected) and leaves the main view on the first
  // record in natural order. On a failure the list stays as it was.
  void RefreshTestList();
  // Adds a record holding only this ID and shows it. On a failure nothing is added and the fields
  // show the test shown before.
  void AddTestRecord(const QString& id);

  // The tooltip of lstTestIDs while changes of other stations cannot be heard.
  static QString StaleListTip();

 private:
  // Marks the time a command runs: changes of other stations wait for its end, and then the
  // station catches up with the library.
  class CommandScope {
   public:
    explicit CommandScope(RecordCommands& commands);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

   private:
    RecordCommands& commands_;
  };

  void WatchLibrary();
  void ShowLiveChanges();
  void SetListStale(bool stale);
  // After a command: listens again if the library was lost, and catches up with what was missed.
  void CatchUpWithLibrary();

  // Runs one command: reports a database failure, then any typed changes the main view could not
  // store. False when the database failed.
  template <typename Steps>
  bool Run(const QString& command, Steps steps);
  void ReportFailure(const QString& command, const StoreError& error);
  // Reports typed changes the main view could not store; those typed into a test another station
  // removed are offered back as a new test.
  void ReportDroppedEdits();
  void AddBack(const RecordView::DroppedEdits& dropped);

  // A test ID the station may add: at most as long as the test ID field holds. Tells the user when
  // it is not.
  bool MayAdd(const QString& id);
  bool UserWantsNewRecord();

  QuarvilTest& window_;
  ConflictQuestion conflict_question_;
  LibraryWatch* watch_ = nullptr;
  bool watching_library_ = false;
  QTimer live_changes_;      // gathers a burst of changes into one rebuild
  bool in_command_ = false;  // changes that arrive meanwhile wait for the command's end
  bool changes_waiting_ = false;
  bool store_failed_ = false;  // the command running (or last run) failed on the store
};
