#include "core/records/RecordView.h"

#include <QFileInfo>
#include <utility>

#include "core/records/OffThreadTable.h"
#include "core/records/RecordBinding.h"
#include "core/records/StoreConflict.h"

namespace {

// The fields in which the texts differ from the stored record, with the texts.
std::map<QString, QString> Differences(const CommandRecord& texts, const CommandRecord& stored) {
  std::map<QString, QString> changes;
  if (texts.CmdID != stored.CmdID) changes[QStringLiteral("CmdID")] = texts.CmdID;
  if (texts.CommandDetail0 != stored.CommandDetail0) {
    changes[QStringLiteral("CommandDetail0")] = texts.CommandDetail0;
  }
  if (texts.CommandDetail1 != stored.CommandDetail1) {
    changes[QStringLiteral("CommandDetail1")] = texts.CommandDetail1;
  }
  if (texts.Instructions != stored.Instructions) {
    changes[QStringLiteral("Instructions")] = texts.Instructions;
  }
  return changes;
}

}  // namespace

RecordView::RecordView(QString caption) : caption_(std::move(caption)) {}

RecordView::~RecordView() = default;

Fault RecordView::NotOpen() const {
  return Fault{QStringLiteral("The test database %1 is not open.")
                   .arg(QFileInfo(location_).absoluteFilePath())};
}

bool RecordView::StoreBusy() const { return store_thread_ != nullptr && store_thread_->InFlight(); }

QString RecordView::StoreName() const { return table_ != nullptr ? table_->Name() : location_; }

Result<void> RecordView::SetLockWait(std::chrono::milliseconds wait) {
  lock_wait_ = wait;
  if (table_ != nullptr) return table_->SetLockWait(wait);
  return {};
}

Result<void> RecordView::Refresh() {
  if (table_ != nullptr) RETURN_IF_FAILED(StorePending());
  if (table_ == nullptr || opened_location_ != location_) {
    ASSIGN_OR_RETURN(std::unique_ptr<CommandsTable> table,
                     OpenCommandsTableOffThread(location_, pool_.get(), store_thread_));
    RETURN_IF_FAILED(table->SetLockWait(lock_wait_));
    RETURN_IF_FAILED(table->CheckSchema());
    table_ = std::move(table);
    opened_location_ = location_;
    current_.reset();
    position_.reset();
  }
  index_chosen_ = false;
  return MoveAfter(std::nullopt);
}

Result<void> RecordView::MoveFirst() {
  RETURN_IF_FAILED(StorePending());
  return MoveAfter(std::nullopt);
}

Result<void> RecordView::MoveNext() {
  RETURN_IF_FAILED(StorePending());
  if (!eof_ || position_) return MoveAfter(position_);
  return {};
}

Result<void> RecordView::MoveAfter(const std::optional<RowPosition>& after) {
  if (table_ == nullptr) return NotOpen();
  ASSIGN_OR_RETURN(
      const std::optional<std::int64_t> next,
      index_chosen_ ? table_->NextInIdOrder(after)
                    : table_->NextInNaturalOrder(after ? std::optional(after->key) : std::nullopt));
  RETURN_IF_FAILED(SetCurrent(next));
  ShowCurrent();
  return {};
}

Result<void> RecordView::SetCurrent(std::optional<std::int64_t> key) {
  std::optional<StoredRow> row;
  if (key) {
    ASSIGN_OR_RETURN(row, table_->Read(*key));
  }
  SetCurrentRow(std::move(row));
  return {};
}

void RecordView::SetCurrentRow(std::optional<StoredRow> row) {
  current_ = std::move(row);
  if (current_) {
    position_ = current_->position;
  } else {
    position_.reset();
  }
  eof_ = !current_;
}

std::optional<CommandRecord> RecordView::Current() const {
  if (!current_) return std::nullopt;
  return current_->record;
}

CommandRecord RecordView::Shown() const {
  if (binding_ != nullptr) return binding_->Texts();
  return Current().value_or(CommandRecord{});
}

void RecordView::ShowCurrent() {
  if (binding_ != nullptr) binding_->Show(Current());
}

void RecordView::SetIndex(const QString& name) { index_chosen_ = (name == QLatin1String(kIndex)); }

Result<void> RecordView::Seek(const QString& key) {
  RETURN_IF_FAILED(StorePending());
  if (table_ == nullptr) return NotOpen();
  ASSIGN_OR_RETURN(const auto found, table_->SeekId(key));
  no_match_ = !found;
  if (no_match_) return {};
  RETURN_IF_FAILED(SetCurrent(found));
  ShowCurrent();
  return {};
}

Result<void> RecordView::SeekId(const QString& id) {
  SetIndex(QString::fromLatin1(kIndex));
  return Seek(id);
}

Result<void> RecordView::AddNew(const CommandRecord& texts) {
  RETURN_IF_FAILED(StorePending());
  adding_ = true;
  if (binding_ != nullptr) binding_->Show(texts);
  return {};
}

void RecordView::CancelAddNew() {
  if (!adding_) return;
  adding_ = false;
  ShowCurrent();
}

Result<bool> RecordView::Delete() {
  if (!current_ || !position_) return false;
  if (table_ == nullptr) return NotOpen();
  ASSIGN_OR_RETURN(const bool deleted, table_->Delete(*position_));
  current_.reset();
  eof_ = false;
  return deleted;
}

std::optional<std::int64_t> RecordView::Bookmark() const {
  if (!current_ || !position_) return std::nullopt;
  return position_->key;
}

Result<bool> RecordView::MoveToBookmark(std::int64_t bookmark) {
  RETURN_IF_FAILED(StorePending());
  if (table_ == nullptr) return NotOpen();
  ASSIGN_OR_RETURN(std::optional<StoredRow> row, table_->Read(bookmark));
  if (!row) return false;
  SetCurrentRow(std::move(row));
  ShowCurrent();
  return true;
}

bool RecordView::HasPendingChanges() const {
  return binding_ != nullptr && (adding_ || !binding_->ChangedFields().empty());
}

Result<RecordView::Reread> RecordView::RereadCurrent() {
  if (table_ == nullptr) return Reread::kShown;
  if (HasPendingChanges()) return Reread::kKeptPendingChanges;
  if (current_) {
    ASSIGN_OR_RETURN(const auto now, table_->Read(current_->position.key));
    // The key alone could have been given to a new record after this one was removed.
    if (now && now->position.cmd_id == current_->position.cmd_id) {
      current_ = now;
    } else {
      current_.reset();
      eof_ = false;
    }
    ShowCurrent();
  }
  return Reread::kShown;
}

Result<void> RecordView::StorePending() {
  if (binding_ == nullptr || table_ == nullptr) return {};
  if (adding_) return StoreNew();
  auto changed = binding_->ChangedFields();
  if (changed.empty()) return {};
  if (!current_ || !position_) {
    DropEdits(std::move(changed));
    return {};
  }
  return StoreChanges(std::move(changed));
}

Result<void> RecordView::StoreNew() {
  // The ID is looked for and the record inserted in one write transaction: when another station
  // added the same ID since this one looked, its record is shown instead of making a second one.
  ASSIGN_OR_RETURN(const InsertOutcome outcome, table_->Insert(binding_->Texts(), true));
  adding_ = false;
  RETURN_IF_FAILED(SetCurrent(outcome.key));
  if (outcome.inserted) {
    binding_->MarkStored();
  } else {
    ShowCurrent();
  }
  return {};
}

Result<void> RecordView::StoreChanges(std::map<QString, QString> changes) {
  StoredRow shown = *current_;
  for (;;) {
    ASSIGN_OR_RETURN(const bool updated, table_->Update(shown, changes));
    if (updated) {
      RETURN_IF_FAILED(SetCurrent(shown.position.key));
      binding_->MarkStored();
      return {};
    }
    ASSIGN_OR_RETURN(const auto now, table_->Read(shown.position.key));
    if (!now || now->position.cmd_id != shown.position.cmd_id) {
      // Another program removed the record; its key may since belong to another one.
      current_.reset();
      DropEdits(binding_->ChangedFields());
      return {};
    }
    const CommandRecord yours = binding_->Texts();
    if (now->record == yours) {
      current_ = now;
      binding_->MarkStored();
      return {};
    }
    const ConflictAnswer answer = resolver_ != nullptr
                                      ? resolver_->Resolve(StoreConflict{yours, now->record})
                                      : ConflictAnswer::StoreNothing;
    switch (answer) {
      case ConflictAnswer::KeepYours:
        // The fields' texts as a whole replace the stored record, never half of each; asked
        // again if it changes once more before this store.
        shown = *now;
        changes = Differences(yours, now->record);
        break;
      case ConflictAnswer::TakeStored:
        current_ = now;
        position_ = now->position;
        ShowCurrent();
        return {};
      case ConflictAnswer::StoreNothing:
        // The record stays as it was shown, so the next store asks again.
        return StoreCancelled(
            QStringLiteral("The changes to test \"%1\" were not stored.").arg(now->record.CmdID));
    }
  }
}

void RecordView::DropEdits(std::map<QString, QString> texts) {
  DroppedEdits dropped;
  if (position_) {
    dropped.record_removed = true;
    dropped.test_id = position_->cmd_id.value_or(QString());
  }
  dropped.texts = std::move(texts);
  dropped.typed = binding_->Texts();
  dropped_ = std::move(dropped);
  binding_->MarkStored();
}

std::optional<RecordView::DroppedEdits> RecordView::TakeDroppedEdits() {
  return std::exchange(dropped_, std::nullopt);
}

Result<QStringList> RecordView::AllIds() const {
  if (table_ == nullptr) return NotOpen();
  return table_->AllIds();
}

Result<std::optional<QList<LibraryChange>>> RecordView::RecordedChanges(std::int64_t first,
                                                                        std::int64_t last) const {
  if (table_ == nullptr) return NotOpen();
  return table_->RecordedChanges(first, last);
}

namespace {

QString FieldLabel(const QString& field) {
  if (field == QLatin1String("CmdID")) return QStringLiteral("Test ID");
  if (field == QLatin1String("CommandDetail0")) return QStringLiteral("Command Line 1");
  if (field == QLatin1String("CommandDetail1")) return QStringLiteral("Command Line 2");
  return QStringLiteral("Test Instructions");
}

}  // namespace

QString DescribeDroppedEdits(const RecordView::DroppedEdits& dropped) {
  QString text = dropped.record_removed
                     ? QStringLiteral(
                           "The changes typed into test \"%1\" were not stored: another program "
                           "has removed that test from the test database.")
                           .arg(dropped.test_id)
                     : QStringLiteral(
                           "The texts typed into the fields were not stored: no test was shown "
                           "to hold them.");
  text += QStringLiteral("\n\nThe texts that were not stored:");
  for (const auto& [field, typed] : dropped.texts) {
    text += QStringLiteral("\n%1: %2").arg(FieldLabel(field), typed);
  }
  return text;
}
