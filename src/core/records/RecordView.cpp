#include "core/records/RecordView.h"

#include <QFileInfo>
#include <utility>

#include "core/records/OpenTestTable.h"
#include "core/records/RecordBinding.h"
#include "core/records/StoreConflict.h"
#include "core/records/StoreError.h"

namespace {

// The fields in which the texts differ from the stored record, with the texts.
std::map<QString, QString> Differences(const TestRecord& texts, const TestRecord& stored) {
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

TestTable& RecordView::Table() const {
  if (table_ == nullptr) {
    throw StoreError(QStringLiteral("The test database %1 is not open.")
                         .arg(QFileInfo(location_).absoluteFilePath()));
  }
  return *table_;
}

QString RecordView::StoreName() const { return table_ != nullptr ? table_->Name() : location_; }

void RecordView::SetLockWait(std::chrono::milliseconds wait) {
  lock_wait_ = wait;
  if (table_ != nullptr) table_->SetLockWait(wait);
}

void RecordView::Refresh() {
  if (table_ != nullptr) StorePending();
  if (table_ == nullptr || opened_location_ != location_) {
    auto table = OpenTestTable(location_);
    table->SetLockWait(lock_wait_);
    table->CheckSchema();
    table_ = std::move(table);
    opened_location_ = location_;
    current_.reset();
    position_.reset();
  }
  index_chosen_ = false;
  MoveAfter(std::nullopt);
}

void RecordView::MoveFirst() {
  StorePending();
  MoveAfter(std::nullopt);
}

void RecordView::MoveNext() {
  StorePending();
  if (!eof_ || position_) MoveAfter(position_);
}

void RecordView::MoveAfter(const std::optional<RowPosition>& after) {
  const std::optional<std::int64_t> next =
      index_chosen_ ? Table().NextInIdOrder(after)
                    : Table().NextInNaturalOrder(after ? std::optional(after->key) : std::nullopt);
  SetCurrent(next);
  ShowCurrent();
}

void RecordView::SetCurrent(std::optional<std::int64_t> key) {
  current_.reset();
  if (key) current_ = Table().Read(*key);
  if (current_) {
    position_ = current_->position;
  } else {
    position_.reset();
  }
  eof_ = !current_;
}

std::optional<TestRecord> RecordView::Current() const {
  if (!current_) return std::nullopt;
  return current_->record;
}

void RecordView::ShowCurrent() {
  if (binding_ != nullptr) binding_->Show(Current());
}

void RecordView::SetIndex(const QString& name) { index_chosen_ = (name == QLatin1String(kIndex)); }

void RecordView::Seek(const QString& key) {
  StorePending();
  const auto found = Table().SeekId(key);
  no_match_ = !found;
  if (no_match_) return;
  SetCurrent(found);
  ShowCurrent();
}

void RecordView::AddNew(const TestRecord& texts) {
  StorePending();
  adding_ = true;
  if (binding_ != nullptr) binding_->Show(texts);
}

void RecordView::CancelAddNew() {
  if (!adding_) return;
  adding_ = false;
  ShowCurrent();
}

bool RecordView::Delete() {
  if (!current_ || !position_) return false;
  const bool deleted = Table().Delete(*position_);
  current_.reset();
  eof_ = false;
  return deleted;
}

std::optional<std::int64_t> RecordView::Bookmark() const {
  if (!current_ || !position_) return std::nullopt;
  return position_->key;
}

bool RecordView::MoveToBookmark(std::int64_t bookmark) {
  StorePending();
  if (!Table().Read(bookmark)) return false;
  SetCurrent(bookmark);
  ShowCurrent();
  return true;
}

bool RecordView::HasPendingChanges() const {
  return binding_ != nullptr && (adding_ || !binding_->ChangedFields().empty());
}

bool RecordView::Reread() {
  if (table_ == nullptr) return true;
  if (HasPendingChanges()) return false;
  if (current_) {
    const auto now = Table().Read(current_->position.key);
    // The key alone could have been given to a new record after this one was removed.
    if (now && now->position.cmd_id == current_->position.cmd_id) {
      current_ = now;
    } else {
      current_.reset();
      eof_ = false;
    }
    ShowCurrent();
  }
  return true;
}

void RecordView::StorePending() {
  if (binding_ == nullptr || table_ == nullptr) return;
  if (adding_) {
    StoreNew();
    return;
  }
  auto changed = binding_->ChangedFields();
  if (changed.empty()) return;
  if (!current_ || !position_) {
    DropEdits(std::move(changed));
    return;
  }
  StoreChanges(std::move(changed));
}

void RecordView::StoreNew() {
  // The ID is looked for and the record inserted in one write transaction: when another station
  // added the same ID since this one looked, its record is shown instead of making a second one.
  const InsertOutcome outcome = Table().Insert(binding_->Texts(), true);
  adding_ = false;
  SetCurrent(outcome.key);
  if (outcome.inserted) {
    binding_->MarkStored();
  } else {
    ShowCurrent();
  }
}

void RecordView::StoreChanges(std::map<QString, QString> changes) {
  StoredRow shown = *current_;
  for (;;) {
    if (Table().Update(shown, changes)) {
      SetCurrent(shown.position.key);
      binding_->MarkStored();
      return;
    }
    const auto now = Table().Read(shown.position.key);
    if (!now || now->position.cmd_id != shown.position.cmd_id) {
      // Another program removed the record; its key may since belong to another one.
      current_.reset();
      DropEdits(binding_->ChangedFields());
      return;
    }
    const TestRecord yours = binding_->Texts();
    if (now->record == yours) {
      current_ = now;
      binding_->MarkStored();
      return;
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
        return;
      case ConflictAnswer::StoreNothing:
        // The record stays as it was shown, so the next store asks again.
        throw StoreCancelled(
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

QStringList RecordView::AllIds() const { return Table().AllIds(); }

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
