#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The list of test IDs as the record commands see it: what they show in it and what they read
// back from it. The window implements it over its list box.
class IdListView {
 public:
  virtual ~IdListView() = default;

  // Shows these IDs, sorted, with no item selected.
  virtual void SetItemsSorted(const QStringList& ids) = 0;
  // Adds one item where the order puts it; the selected item stays selected.
  virtual void AddItem(const QString& id) = 0;
  // Removes one item with exactly this ID; false when no item has it. The selection stays on its
  // item; when that is the one removed, no item is selected.
  virtual bool RemoveItem(const QString& id) = 0;
  virtual bool HasItem(const QString& id) const = 0;
  // The ID of the selected item; none without a selection.
  virtual std::optional<QString> SelectedId() const = 0;
  // Selects the first item with this ID (none when no item has it) as the program's own choice:
  // it shows the test as chosen without choosing it anew.
  virtual void ShowSelected(const QString& id) = 0;
  // Whether the list may be out of date: changes of other stations cannot be heard.
  virtual void SetStale(bool stale) = 0;
};
