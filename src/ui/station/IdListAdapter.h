#pragma once

#include "core/records/IdListView.h"

class SortedListBox;

// The main window's test list box as the record commands see it. A stale list says so in its
// tooltip.
class IdListAdapter : public IdListView {
 public:
  explicit IdListAdapter(SortedListBox* list) : list_(list) {}

  void SetItemsSorted(const QStringList& ids) override;
  void AddItem(const QString& id) override;
  bool RemoveItem(const QString& id) override;
  bool HasItem(const QString& id) const override;
  std::optional<QString> SelectedId() const override;
  void ShowSelected(const QString& id) override;
  void SetStale(bool stale) override;

  // The tooltip of the list while changes of other stations cannot be heard.
  static QString StaleListTip();

 private:
  SortedListBox* list_;
};
