#pragma once

#include "records/TestRecord.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

class RecordBinding;
class SqliteDatabase;

// A table view over table Commands of a test database: a current record, a chosen index and the
// outcome of the last seek. Every move or seek reads the table as it is at that moment, so a view
// sees what other views and other programs have added or deleted.
//
// Store rule: changes typed into the bound fields belong to the current record, and a record begun
// by AddNew is pending; both reach the table when the view next seeks, moves, refreshes or begins
// a new record, before that operation takes effect. A failure throws StoreError and leaves the
// fields, the pending record and the current record as they were.
class RecordView {
 public:
  static constexpr const char* kDefaultDatabase = "Commands.mdb";
  static constexpr const char* kTable = "Commands";
  static constexpr const char* kIndex = "CmdID";

  explicit RecordView(QString caption);
  ~RecordView();

  const QString& Caption() const { return caption_; }
  void Bind(RecordBinding* binding) { binding_ = binding; }

  void SetDatabaseName(const QString& location) { location_ = location; }
  const QString& DatabaseName() const { return location_; }

  // (Re)opens the table at DatabaseName: no index is chosen and the first record in natural
  // (rowid) order is current. Checks that the file holds table Commands with its four fields and
  // index CmdID.
  void Refresh();

  void MoveFirst();
  void MoveNext();
  // EOF: no current record because the view moved past the last one or the table is empty.
  bool AtEOF() const { return eof_; }

  // Chooses the index that later seeks and moves follow ("CmdID"), or none (empty); no move.
  void SetIndex(const QString& name);
  // Seek "=": the first record in index order whose CmdID equals key exactly.
  void Seek(const QString& key);
  bool NoMatch() const { return no_match_; }

  void AddNew();
  // Removes the current record; afterwards there is none until the view moves. Returns false when
  // there was no current record to remove.
  bool Delete();

  std::optional<TestRecord> Current() const { return current_; }
  bool IsOpen() const { return db_ != nullptr; }

  // Stores changes typed into the bound fields and a pending new record, if any.
  void StorePending();

  // The IDs of all records, in natural order, read without moving the view.
  QStringList AllIds() const;

 private:
  struct Position {
    std::int64_t rowid = 0;
    std::optional<QString> cmd_id;
  };

  const SqliteDatabase& Db() const;
  void CheckSchema() const;
  void MoveAfter(const std::optional<Position>& after);
  void SetCurrent(std::optional<std::int64_t> rowid);
  void ShowCurrent();

  QString caption_;
  QString location_ = QString::fromLatin1(kDefaultDatabase);
  std::unique_ptr<SqliteDatabase> db_;
  RecordBinding* binding_ = nullptr;

  bool index_chosen_ = false;
  std::optional<Position> position_;  // where the current record is, or was before a Delete
  std::optional<TestRecord> current_;
  bool eof_ = true;
  bool no_match_ = false;
  bool adding_ = false;
};
