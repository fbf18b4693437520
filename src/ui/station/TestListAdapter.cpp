#include "ui/station/TestListAdapter.h"

#include "ui/toolkit/SortedListBox.h"

void TestListAdapter::SetItemsSorted(const QStringList& ids) { list_->SetItemsSorted(ids); }

void TestListAdapter::AddItem(const QString& id) { list_->InsertItem(id); }

bool TestListAdapter::RemoveItem(const QString& id) { return list_->RemoveItem(id); }

bool TestListAdapter::HasItem(const QString& id) const { return list_->RowOf(id) >= 0; }

std::optional<QString> TestListAdapter::SelectedId() const {
  const int row = list_->SelectedRow();
  if (row < 0) return std::nullopt;
  return list_->Text(row);
}

void TestListAdapter::ShowSelected(const QString& id) { list_->ShowSelected(id); }

void TestListAdapter::SetStale(bool stale) {
  list_->setToolTip(stale ? StaleListTip() : QStringLiteral("Existing Tests Id's to select"));
}

QString TestListAdapter::StaleListTip() {
  return QStringLiteral(
      "Existing Tests Id's to select\n(The test library cannot be reached: this "
      "list may be out of date.)");
}
