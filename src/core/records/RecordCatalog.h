#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "core/common/Result.h"
#include "core/records/LiveChanges.h"
#include "core/records/RecordDecider.h"
#include "core/records/RecordView.h"

class IdListView;

// The test list, Add/Find and Delete of the station: choosing a test in the list shows it
// (SelectTest), Add/Find finds or adds a test by ID (AddOrFindTest), Delete deletes the shown
// test (DeleteTest). Test IDs are compared exactly: letter case and blanks count. The main view
// shows the tests in the bound fields; the check view looks IDs up without moving it.
//
// The commands ask the technician, and report what went wrong, through a RecordDecider, and go
// on from the answer. A failure of the test database ends the command with a report that names
// the command and the failure; texts typed into the shown test stay in its fields, and a test is
// either added whole or not at all.
//
// On a shared test library, changes stored by other stations are shown as they arrive
// (LiveChanges): the list is updated in place keeping its selection, and the shown test is read
// anew when it is the one changed, unless typed changes are pending in it. While the library
// cannot be heard from, the list is marked stale; the next command connects again and rebuilds
// it. On a SQLite file, the changes other programs commit to it (an import by the library tool)
// are shown by rebuilding the list, within a second.
class RecordCatalog : public QObject {
  Q_OBJECT
 public:
  // The longest test ID the station adds: as long as the test ID box holds.
  static constexpr int kTestIdLimit = 50;

  RecordCatalog(RecordView& main, RecordView& check, RecordDecider& decider, IdListView& list,
                QObject* parent = nullptr);
  ~RecordCatalog() override;

  // The commands as the user starts them; each reports its own failures.
  void SelectTest();
  void AddOrFindTest();
  void DeleteTest();

  // Listens for other stations' changes when the main view's database is a shared test library,
  // and watches a SQLite file for other programs' changes; for when the record store has been
  // opened.
  void WatchLibrary();
  const LiveChanges& Live() const { return live_changes_; }

  // Steps of the commands.
  // Rebuilds the list from the table (no item selected) and leaves the main view on the first
  // record in natural order. On a failure the list stays as it was.
  Result<void> RefreshTestList();
  // Adds a record holding only this ID and shows it. On a failure nothing is added and the fields
  // show the test shown before.
  Result<void> AddTestRecord(const QString& id);

 private:
  // Marks the time a command runs: changes of other stations wait for its end, and then the
  // station catches up with the library.
  class CommandScope {
   public:
    explicit CommandScope(RecordCatalog& commands);
    ~CommandScope();
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

   private:
    RecordCatalog& commands_;
  };

  // Runs one command's steps: reports a database failure, then any typed changes the main view
  // could not store. False when the steps failed (or the technician chose to store nothing).
  template <typename Steps>
  bool Run(const QString& command, Steps steps);
  void ReportFailure(const QString& command, const QString& failure);
  // Reports typed changes the main view could not store; those typed into a test another station
  // removed are offered back as a new test.
  void ReportDroppedEdits();
  void AddBack(const RecordView::DroppedEdits& dropped);
  Result<void> AddBackSteps(const RecordView::DroppedEdits& dropped);

  // A test ID the station may add: at most kTestIdLimit characters. Tells the user when it is
  // not.
  bool MayAdd(const QString& id);
  // Whether to add a test with this ID, which the table does not hold: one the station may add,
  // and the technician wants added.
  bool AddsNew(const QString& id);
  // The shown test is one this command added under this ID.
  void NoteAdded(const QString& id);

  RecordView& main_;
  RecordView& check_;
  RecordDecider& decider_;
  IdListView& list_;
  LiveChanges live_changes_;
  bool store_failed_ = false;  // the command running (or last run) failed on the store
};
