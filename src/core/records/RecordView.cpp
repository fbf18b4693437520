#include "core/records/RecordView.h"

#include <QFileInfo>
#include <QSet>
#include <limits>
#include <utility>

#include "core/records/RecordBinding.h"
#include "core/records/SqliteDatabase.h"
#include "core/records/StoreError.h"
#include "core/records/SqliteTransaction.h"
#include "core/records/history/ChangeHistory.h"

namespace {

constexpr const char* kSelectRow =
    "SELECT rowid, CmdID, CommandDetail0, CommandDetail1, Instructions FROM Commands ";

// Binds a record's ID for "CmdID IS ?": a record without an ID matches NULL only.
void BindId(SqliteStatement& statement, int index, const std::optional<QString>& id) {
  if (id) {
    statement.Bind(index, *id);
  } else {
    statement.Bind(index, QString(), true);
  }
}

}  // namespace

RecordView::RecordView(QString caption) : caption_(std::move(caption)) {}

RecordView::~RecordView() = default;

const SqliteDatabase& RecordView::Db() const {
  if (db_ == nullptr) {
    throw StoreError(QStringLiteral("The test database %1 is not open.")
                         .arg(QFileInfo(location_).absoluteFilePath()));
  }
  return *db_;
}

void RecordView::Refresh() {
  if (db_ != nullptr) StorePending();
  if (db_ == nullptr || db_->Path() != QFileInfo(location_).absoluteFilePath()) {
    auto db = std::make_unique<SqliteDatabase>(location_);
    db_ = std::move(db);
    CheckSchema();
  }
  index_chosen_ = false;
  MoveAfter(std::nullopt);
}

void RecordView::CheckSchema() const {
  QSet<QString> columns;
  SqliteStatement table(Db(), "SELECT name FROM pragma_table_info('Commands')");
  while (table.Step()) columns.insert(table.Text(0));
  if (columns.isEmpty()) {
    throw StoreError(
        QStringLiteral("The test database %1 has no table Commands.").arg(db_->Path()));
  }
  for (const char* field : kTestRecordFields) {
    if (!columns.contains(QLatin1String(field))) {
      throw StoreError(QStringLiteral("The test database %1 has no field %2 in table Commands.")
                           .arg(db_->Path(), QLatin1String(field)));
    }
  }
  SqliteStatement index(Db(),
                        "SELECT count(*) FROM pragma_index_info('CmdID') AS i "
                        "JOIN pragma_index_list('Commands') AS l ON l.name = 'CmdID' "
                        "WHERE i.seqno = 0 AND i.name = 'CmdID'");
  if (!index.Step() || index.Int64(0) == 0) {
    throw StoreError(QStringLiteral("The test database %1 has no index CmdID on field CmdID of "
                                    "table Commands.")
                         .arg(db_->Path()));
  }
}

void RecordView::MoveFirst() {
  StorePending();
  MoveAfter(std::nullopt);
}

void RecordView::MoveNext() {
  StorePending();
  if (!eof_ || position_) MoveAfter(position_);
}

void RecordView::MoveAfter(const std::optional<Position>& after) {
  std::optional<std::int64_t> next;
  if (!index_chosen_) {
    SqliteStatement query(Db(),
                          "SELECT rowid FROM Commands WHERE rowid > ?1 ORDER BY rowid LIMIT 1");
    query.Bind(1, after ? after->rowid : std::numeric_limits<std::int64_t>::min());
    if (query.Step()) next = query.Int64(0);
  } else if (!after) {
    SqliteStatement query(Db(), "SELECT rowid FROM Commands ORDER BY CmdID, rowid LIMIT 1");
    if (query.Step()) next = query.Int64(0);
  } else if (!after->cmd_id) {
    // NULL IDs come first in index order.
    SqliteStatement query(Db(),
                          "SELECT rowid FROM Commands WHERE (CmdID IS NULL AND rowid > ?1) OR "
                          "CmdID IS NOT NULL ORDER BY CmdID, rowid LIMIT 1");
    query.Bind(1, after->rowid);
    if (query.Step()) next = query.Int64(0);
  } else {
    SqliteStatement query(Db(),
                          "SELECT rowid FROM Commands WHERE CmdID > ?1 OR (CmdID = ?1 AND rowid "
                          "> ?2) ORDER BY CmdID, rowid LIMIT 1");
    query.Bind(1, *after->cmd_id).Bind(2, after->rowid);
    if (query.Step()) next = query.Int64(0);
  }
  SetCurrent(next);
  ShowCurrent();
}

void RecordView::SetCurrent(std::optional<std::int64_t> rowid) {
  current_.reset();
  if (rowid) {
    SqliteStatement query(Db(), (QByteArray(kSelectRow) + "WHERE rowid = ?1").constData());
    query.Bind(1, *rowid);
    if (query.Step()) {
      current_ = TestRecord{query.Text(1), query.Text(2), query.Text(3), query.Text(4)};
      position_ =
          Position{*rowid, query.IsNull(1) ? std::nullopt : std::optional<QString>(query.Text(1))};
    }
  }
  if (!current_) position_.reset();
  eof_ = !current_;
}

void RecordView::ShowCurrent() {
  if (binding_ != nullptr) binding_->Show(current_);
}

void RecordView::SetIndex(const QString& name) { index_chosen_ = (name == QLatin1String(kIndex)); }

void RecordView::Seek(const QString& key) {
  StorePending();
  SqliteStatement query(
      Db(), "SELECT rowid FROM Commands WHERE CmdID = ?1 ORDER BY CmdID, rowid LIMIT 1");
  query.Bind(1, key);
  no_match_ = !query.Step();
  if (no_match_) return;
  SetCurrent(query.Int64(0));
  ShowCurrent();
}

void RecordView::AddNew() {
  StorePending();
  adding_ = true;
  if (binding_ != nullptr) binding_->Show(TestRecord{});
}

void RecordView::CancelAddNew() {
  if (!adding_) return;
  adding_ = false;
  ShowCurrent();
}

bool RecordView::Delete() {
  if (!current_ || !position_) return false;
  SqliteTransaction transaction(Db());
  // Change history hook: the deletion and its record are one transaction; the record is rolled
  // back with the transaction when the deletion finds no row.
  change_history::Writer(Db(), QLatin1String(change_history::kViaWindow))
      .DeletingRow(position_->rowid);
  // The ID guards against a rowid that SQLite handed to a new record after another program
  // removed this one.
  SqliteStatement query(Db(), "DELETE FROM Commands WHERE rowid = ?1 AND CmdID IS ?2");
  query.Bind(1, position_->rowid);
  BindId(query, 2, position_->cmd_id);
  query.Run();
  const bool deleted = Db().Changes() > 0;
  if (deleted) transaction.Commit();
  current_.reset();
  eof_ = false;
  return deleted;
}

std::optional<std::int64_t> RecordView::Bookmark() const {
  if (!current_ || !position_) return std::nullopt;
  return position_->rowid;
}

bool RecordView::MoveToBookmark(std::int64_t bookmark) {
  StorePending();
  SqliteStatement query(Db(), "SELECT 1 FROM Commands WHERE rowid = ?1");
  query.Bind(1, bookmark);
  if (!query.Step()) return false;
  SetCurrent(bookmark);
  ShowCurrent();
  return true;
}

void RecordView::StorePending() {
  if (binding_ == nullptr || db_ == nullptr) return;
  if (adding_) {
    const TestRecord texts = binding_->Texts();
    SqliteTransaction transaction(Db());
    SqliteStatement insert(Db(),
                           "INSERT INTO Commands (CmdID, CommandDetail0, CommandDetail1, "
                           "Instructions) VALUES (?1, ?2, ?3, ?4)");
    insert.Bind(1, texts.CmdID, true)
        .Bind(2, texts.CommandDetail0, true)
        .Bind(3, texts.CommandDetail1, true)
        .Bind(4, texts.Instructions, true)
        .Run();
    const std::int64_t added = Db().LastInsertRowid();
    // Change history hook: the new record and its record of being added are one transaction.
    change_history::Writer(Db(), QLatin1String(change_history::kViaWindow)).AddedRow(added);
    transaction.Commit();
    adding_ = false;
    SetCurrent(added);
    binding_->MarkStored();
    return;
  }
  auto changed = binding_->ChangedFields();
  if (changed.empty()) return;
  if (!current_ || !position_) {
    DropEdits(std::move(changed));
    return;
  }
  // Each field name comes from the fixed list of the table's fields, never from outside input.
  QByteArray sql = "UPDATE Commands SET ";
  int index = 1;
  for (const auto& [field, text] : changed) {
    if (!IsTestRecordField(field)) throw StoreError(QStringLiteral("Unknown field %1.").arg(field));
    if (index > 1) sql += ", ";
    sql += field.toLatin1() + " = ?" + QByteArray::number(index++);
  }
  // The ID guards against a rowid that SQLite handed to a new record after another program
  // removed this one: the changes must never land in a record they were not typed into.
  sql += " WHERE rowid = ?" + QByteArray::number(index) + " AND CmdID IS ?" +
         QByteArray::number(index + 1);
  SqliteTransaction transaction(Db());
  // Change history hook: the changed fields and their record are one transaction; the record is
  // rolled back with the transaction when the update finds no row.
  change_history::Writer(Db(), QLatin1String(change_history::kViaWindow))
      .ChangingRow(position_->rowid, changed);
  SqliteStatement update(Db(), sql.constData());
  index = 1;
  for (const auto& [field, text] : changed) update.Bind(index++, text, true);
  update.Bind(index, position_->rowid);
  BindId(update, index + 1, position_->cmd_id);
  update.Run();
  if (Db().Changes() == 0) {
    current_.reset();
    DropEdits(std::move(changed));
    return;
  }
  transaction.Commit();
  SetCurrent(position_->rowid);
  binding_->MarkStored();
}

void RecordView::DropEdits(std::map<QString, QString> texts) {
  DroppedEdits dropped;
  if (position_) {
    dropped.record_removed = true;
    dropped.test_id = position_->cmd_id.value_or(QString());
  }
  dropped.texts = std::move(texts);
  dropped_ = std::move(dropped);
  binding_->MarkStored();
}

std::optional<RecordView::DroppedEdits> RecordView::TakeDroppedEdits() {
  return std::exchange(dropped_, std::nullopt);
}

QStringList RecordView::AllIds() const {
  QStringList ids;
  SqliteStatement query(Db(), "SELECT CmdID FROM Commands ORDER BY rowid");
  while (query.Step()) ids.append(query.Text(0));
  return ids;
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
