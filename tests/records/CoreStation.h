#pragma once

// The record commands of the core over a station's database, without the window: the bound
// fields and the test list stand in for the window's boxes and list box.

#include <QStringList>
#include <algorithm>
#include <map>
#include <optional>

#include "core/records/DatabaseLocation.h"
#include "core/records/IdListView.h"
#include "core/records/RecordBinding.h"
#include "core/records/RecordBoxes.h"
#include "core/records/RecordCatalog.h"
#include "core/records/RecordView.h"
#include "support/Must.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"

namespace records_test {

// The IDs in code order, to compare what a list holds whatever order the window would give it.
inline QStringList Sorted(QStringList ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The four boxes of the main window as the record view sees them: what was shown last, and what
// the technician typed since.
class TypedFields : public RecordBinding {
 public:
  void Show(const std::optional<CommandRecord>& record) override {
    shown_ = record.value_or(CommandRecord{});
    texts = shown_;
  }
  std::map<QString, QString> ChangedFields() const override {
    std::map<QString, QString> changed;
    if (texts.CmdID != shown_.CmdID) changed[QStringLiteral("CmdID")] = texts.CmdID;
    if (texts.CommandDetail0 != shown_.CommandDetail0) {
      changed[QStringLiteral("CommandDetail0")] = texts.CommandDetail0;
    }
    if (texts.CommandDetail1 != shown_.CommandDetail1) {
      changed[QStringLiteral("CommandDetail1")] = texts.CommandDetail1;
    }
    if (texts.Instructions != shown_.Instructions) {
      changed[QStringLiteral("Instructions")] = texts.Instructions;
    }
    return changed;
  }
  CommandRecord Texts() const override { return texts; }
  void MarkStored() override { shown_ = texts; }

  CommandRecord texts;  // as the boxes show them, typed changes included

 private:
  CommandRecord shown_;
};

// The test list as the commands use it: its items (in the order given; the window sorts them),
// the selected one, how often it was rebuilt, and how many items were added or removed one by one.
class ListedTests : public IdListView {
 public:
  void SetItemsSorted(const QStringList& ids) override {
    items = ids;
    selected.reset();
    ++rebuilds;
  }
  void AddItem(const QString& id) override {
    items.append(id);
    ++item_changes;
  }
  bool RemoveItem(const QString& id) override {
    if (!items.removeOne(id)) return false;
    if (selected == id && !items.contains(id)) selected.reset();
    ++item_changes;
    return true;
  }
  bool HasItem(const QString& id) const override { return items.contains(id); }
  std::optional<QString> SelectedId() const override { return selected; }
  void ShowSelected(const QString& id) override {
    selected = items.contains(id) ? std::optional(id) : std::nullopt;
  }
  void SetStale(bool is_stale) override { stale = is_stale; }

  QStringList items;
  std::optional<QString> selected;
  int rebuilds = 0;
  int item_changes = 0;
  bool stale = false;
};

// The station's record views over the database the location file of its folder names, opened as
// the station opens them, with the commands over them.
struct CoreStation {
  explicit CoreStation(const StationDir& dir) {
    const QString location = Must(ReadDatabaseLocation(dir.Folder()));
    main.Bind(&fields);
    check.SetDatabaseName(location);
    Must(check.Refresh());
    main.SetDatabaseName(location);
    Must(main.Refresh());
    list.SetItemsSorted(Must(main.AllIds()));
    list.rebuilds = 0;
  }
  ~CoreStation() { main.Bind(nullptr); }

  // The technician picks this item of the list.
  void Choose(const QString& id) {
    list.selected = id;
    commands.SelectTest();
  }

  ScriptedDialogs dialogs;
  TypedFields fields;
  ListedTests list;
  RecordView main{QStringLiteral("Tests")};
  RecordView check{QStringLiteral("TestsChk")};
  RecordBoxes boxes{dialogs};
  RecordCatalog commands{main, check, boxes, list};
};

}  // namespace records_test
