#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "core/common/Result.h"
#include "core/records/CommandsTable.h"
#include "core/records/StoreFailure.h"
#include "core/records/database/CommandRecord.h"

class ConflictResolver;
class PgConnectionPool;
class RecordBinding;
class StoreThread;

// A table view over table Commands of a test database: a current record, a chosen index and the
// outcome of the last seek. Every move or seek reads the table as it is at that moment, so a view
// sees what other views and other programs have added or deleted.
//
// Store rule: changes typed into the bound fields belong to the current record, and a record begun
// by AddNew is pending; both reach the table when the view next seeks, moves, refreshes or begins
// a new record, before that operation takes effect. A failure (a Fault naming the database, of
// kind StoreFailure::kFailed) leaves the fields, the pending record and the current record as
// they were.
//
// Changes are stored only into the record as it was shown: when another station or program has
// changed it meanwhile, the conflict resolver chooses between the two versions (keep the typed
// texts, take the stored record, or store nothing: the operation then fails with kind
// StoreFailure::kCancelled, which needs no report); without a resolver nothing is stored. A new
// record is added only if its ID is not in the table by then; otherwise the record found is shown
// instead, as a seek would show it. The check is the same whatever the engine behind the view.
//
// Typed changes that have no record to go to (no record was current, or another program removed
// it meanwhile) cannot be stored: the view drops them, goes on with the operation and keeps them
// for TakeDroppedEdits, so that the command can tell the user what was not stored.
class RecordView {
 public:
  // Typed changes that could not be stored.
  struct DroppedEdits {
    QString test_id;                   // the ID of the removed record, empty when there was none
    bool record_removed = false;       // the record was there and another program removed it
    std::map<QString, QString> texts;  // the changed texts, by field name
    CommandRecord typed;               // all four texts as the fields showed them
  };

  static constexpr const char* kDefaultDatabase = "Commands.mdb";
  static constexpr const char* kTable = "Commands";
  static constexpr const char* kIndex = "CmdID";

  explicit RecordView(QString caption);
  ~RecordView();

  const QString& Caption() const { return caption_; }
  void Bind(RecordBinding* binding) { binding_ = binding; }

  void SetDatabaseName(const QString& location) { location_ = location; }
  // The station's connections, which its views share (a library is then reached through one
  // connection); without a pool, the view opens its own.
  void SetConnectionPool(std::shared_ptr<PgConnectionPool> pool) { pool_ = std::move(pool); }
  // The thread the view's table makes its calls on, so that they never hold the window's;
  // without one, they are made on the caller's thread.
  void SetStoreThread(std::shared_ptr<StoreThread> thread) { store_thread_ = std::move(thread); }
  // Whether a call of the store thread is under way: a timer's work that would read the table
  // waits for its end.
  bool StoreBusy() const;
  const QString& DatabaseName() const { return location_; }
  void SetConflictResolver(ConflictResolver* resolver) { resolver_ = resolver; }
  // How long an operation waits for another program that holds the database locked.
  Result<void> SetLockWait(std::chrono::milliseconds wait);
  static constexpr std::chrono::milliseconds kDefaultLockWait{3000};

  // (Re)opens the table at DatabaseName: no index is chosen and the first record in natural
  // order is current. Checks that the database holds table Commands with its four fields and
  // index CmdID.
  Result<void> Refresh();

  Result<void> MoveFirst();
  Result<void> MoveNext();
  // EOF: no current record because the view moved past the last one or the table is empty.
  bool AtEOF() const { return eof_; }

  // Chooses the index that later seeks and moves follow ("CmdID"), or none (empty); no move.
  void SetIndex(const QString& name);
  // Seek "=": the first record in index order whose CmdID equals key exactly.
  Result<void> Seek(const QString& key);
  // Chooses index CmdID and seeks the first record whose ID equals id exactly.
  Result<void> SeekId(const QString& id);
  bool NoMatch() const { return no_match_; }

  // Begins a new record; the bound fields show these texts (empty texts without them), and the
  // store rule stores them.
  Result<void> AddNew(const CommandRecord& texts = {});
  // Gives up the record begun by AddNew that could not be stored: the fields show the current
  // record again.
  void CancelAddNew();
  // Removes the current record; afterwards there is none until the view moves. Returns false when
  // there was no current record, or when it was no longer in the table (another program removed
  // it).
  Result<bool> Delete();

  // Where the current record is (its key in natural order), none without a current record.
  std::optional<std::int64_t> Bookmark() const;
  // Makes the record at the bookmark current, after storing pending changes. Returns false and
  // leaves the view as it was when that record is no longer in the table.
  Result<bool> MoveToBookmark(std::int64_t bookmark);

  std::optional<CommandRecord> Current() const;
  // The four texts the bound fields show now (a new record's, typed changes included); without
  // bound fields, the current record.
  CommandRecord Shown() const;
  bool IsOpen() const { return table_ != nullptr; }
  // Whether the bound fields hold typed changes or a new record not yet stored.
  bool HasPendingChanges() const;
  // Shows the current record as the table holds it now, unless changes are pending; a record
  // removed meanwhile leaves the view without a current record.
  enum class Reread { kShown, kKeptPendingChanges };
  Result<Reread> RereadCurrent();

  // Stores changes typed into the bound fields and a pending new record, if any.
  Result<void> StorePending();

  // The IDs of all records, in no particular order, read without moving the view.
  Result<QStringList> AllIds() const;
  // See CommandsTable::RecordedChanges.
  Result<std::optional<QList<LibraryChange>>> RecordedChanges(std::int64_t first,
                                                              std::int64_t last) const;
  // The database as messages name it.
  QString StoreName() const;
  // The server session through which this view stores (see CommandsTable::SessionId).
  int SessionId() const { return table_ != nullptr ? table_->SessionId() : 0; }
  // See CommandsTable::OthersChangeCount; nothing while no table is open.
  Result<std::optional<std::int64_t>> OthersChangeCount() const {
    if (table_ == nullptr) return std::optional<std::int64_t>();
    return table_->OthersChangeCount();
  }

  // The typed changes dropped since the last call, if any.
  std::optional<DroppedEdits> TakeDroppedEdits();

 private:
  Fault NotOpen() const;
  Result<void> MoveAfter(const std::optional<RowPosition>& after);
  Result<void> SetCurrent(std::optional<std::int64_t> key);
  void SetCurrentRow(std::optional<StoredRow> row);
  void ShowCurrent();
  Result<void> StoreNew();
  Result<void> StoreChanges(std::map<QString, QString> changes);
  void DropEdits(std::map<QString, QString> texts);

  QString caption_;
  QString location_ = QString::fromLatin1(kDefaultDatabase);
  QString opened_location_;
  std::shared_ptr<PgConnectionPool> pool_;
  std::shared_ptr<StoreThread> store_thread_;
  std::unique_ptr<CommandsTable> table_;
  RecordBinding* binding_ = nullptr;
  ConflictResolver* resolver_ = nullptr;
  std::chrono::milliseconds lock_wait_ = kDefaultLockWait;

  bool index_chosen_ = false;
  std::optional<RowPosition> position_;  // where the current record is, or was before a Delete
  std::optional<StoredRow> current_;     // the current record as it was read and shown
  bool eof_ = true;
  bool no_match_ = false;
  bool adding_ = false;
  std::optional<DroppedEdits> dropped_;
};

// A message for the user that says which typed texts were not stored, and why.
QString DescribeDroppedEdits(const RecordView::DroppedEdits& dropped);
