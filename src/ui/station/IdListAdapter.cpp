/*
 * Passes the list of test IDs through to a sorted list box, which finds an ID by its row; the
 * stale flag only changes the list's tooltip.
 */
#include "ui/station/IdListAdapter.h"

#include "ui/toolkit/SortedListBox.h"

void IdListAdapter::SetItemsSorted(const QStringList& ids) { list_->SetItemsSorted(ids); }

void IdListAdapter::AddItem(const QString& id) { list_->InsertItem(id); }

bool IdListAdapter::RemoveItem(const QString& id) { return list_->RemoveItem(id); }

bool IdListAdapter::HasItem(const QString& id) const { return list_->RowOf(id) >= 0; }

std::optional<QString> IdListAdapter::SelectedId() const {
  const int row = list_->SelectedRow();
  // No row selected gives no ID.
  if (row < 0) return std::nullopt;
  return list_->Text(row);
}

void IdListAdapter::ShowSelected(const QString& id) { list_->ShowSelected(id); }

void IdListAdapter::SetStale(bool stale) {
  // When stale, the tooltip adds that the library cannot be reached.
  list_->setToolTip(stale ? StaleListTip() : QStringLiteral("Existing Tests Id's to select"));
}

QString IdListAdapter::StaleListTip() {
  return QStringLiteral(
      "Existing Tests Id's to select\n(The test library cannot be reached: this "
      "list may be out of date.)");
}
