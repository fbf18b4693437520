#pragma once

#include <QObject>
#include <QString>

class QuarvilTest;
class StoreError;

// Runs the test list, Add/Find and Delete of the main window: choosing a test in lstTestIDs shows
// it (SelectTest), cmdAddFind finds or adds a test by ID (AddOrFindTest), cmdDelete deletes the
// shown test (DeleteTest). Test IDs are compared exactly: letter case and blanks count.
//
// A failure of the test database ends the command with a message that names the command and the
// failure; texts typed into the shown test stay in its fields, and a test is either added whole
// or not at all.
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

 private:
  // Runs one command: reports a database failure, then any typed changes the main view could not
  // store. False when the database failed.
  template <typename Steps>
  bool Run(const QString& command, Steps steps);
  void ReportFailure(const QString& command, const StoreError& error);
  void ReportDroppedEdits();

  // A test ID the station may add: at most as long as the test ID field holds. Tells the user when
  // it is not.
  bool MayAdd(const QString& id);
  bool UserWantsNewRecord();

  QuarvilTest& window_;
};
