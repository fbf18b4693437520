#include "core/records/LiveChanges.h"

#include <utility>

#include "core/records/IdListView.h"
#include "core/records/RecordView.h"
#include "core/records/engine/ChangeWatch.h"
#include "core/records/engine/StoreEngine.h"

LiveChanges::LiveChanges(RecordView& main, IdListView& list, QObject* parent)
    : QObject(parent), main_(main), list_(list) {
  gather_.setSingleShot(true);
  gather_.setInterval(kGatherMs);
  connect(&gather_, &QTimer::timeout, this, &LiveChanges::ShowWaiting);
}

LiveChanges::~LiveChanges() = default;

void LiveChanges::Watch() {
  const Result<std::unique_ptr<StoreEngine>> engine = OpenStoreEngine(main_.DatabaseName());
  if (!engine) {
    // The views opened this location a moment ago; should it be refused now, nothing is heard.
    list_.SetStale(true);
    return;
  }
  WatchRequest request;
  request.others_change_count = [this] { return main_.OthersChangeCount(); };
  watch_ = (*engine)->OpenWatch(std::move(request));
  connect(watch_.get(), &ChangeWatch::Changed, this, &LiveChanges::Receive);
  // Reached a moment ago by the start-up, or lost: the next command tries again.
  connect(watch_.get(), &ChangeWatch::Lost, this, [this] { list_.SetStale(true); });
  connect(watch_.get(), &ChangeWatch::Restored, this, &LiveChanges::Restored);
}

bool LiveChanges::Hearing() const { return watch_ != nullptr && watch_->IsUp(); }

void LiveChanges::Receive(const QList<LibraryChange>& changes) {
  const int own_session = main_.SessionId();
  bool any = false;
  for (const LibraryChange& change : changes) {
    // The station's own stores need no catching up: its commands keep the list and the fields
    // as they should be.
    if (change.session == own_session) continue;
    if (change.kind == LibraryChange::Kind::kReload) {
      read_all_ = true;
    } else if (!read_all_) {
      waiting_.append(change);
    }
    // A long command can gather many: past what is worth applying, only the whole read waits.
    if (waiting_.size() > kMostApplied) {
      read_all_ = true;
      waiting_.clear();
    }
    any = true;
  }
  if (any) Gather();
}

void LiveChanges::Gather() {
  // The window opens with the first change of a burst: a steady stream of changes still shows
  // every kGatherMs.
  if (!gather_.isActive()) gather_.start();
}

void LiveChanges::Hold() { held_ = true; }

void LiveChanges::Release(bool catch_up) {
  held_ = false;
  if (catch_up) {
    CatchUp();
  } else if (HasWaiting()) {
    Gather();
  }
}

void LiveChanges::ReadAllAfterCommand() {
  if (watch_ != nullptr && watch_->NamesChanges()) read_all_ = true;
}

void LiveChanges::CatchUp() {
  if (watch_ == nullptr) {
    Watch();
    return;
  }
  if (!watch_->IsUp()) {
    // Connects off the window's thread; Restored reads the list anew once it is heard.
    watch_->Reconnect();
    return;
  }
  if (watch_->NamesChanges()) {
    if (!HasWaiting()) return;
    list_.SetStale(false);
  }
  ShowWaiting();
}

void LiveChanges::Restored() {
  // What changed while the library could not be heard was not heard.
  read_all_ = true;
  if (held_) return;
  list_.SetStale(false);
  ShowWaiting();
}

void LiveChanges::ShowWaiting() {
  if (held_ || !HasWaiting()) return;
  // A store call in progress holds the connection (a timer runs while the window waits for it):
  // the changes show once it has ended.
  if (main_.StoreBusy()) {
    gather_.start();
    return;
  }
  const QList<LibraryChange> changes = std::exchange(waiting_, {});
  if (std::exchange(read_all_, false)) {
    ReadAll();
    return;
  }
  const std::optional<std::int64_t> shown = main_.Bookmark();
  bool shown_changed = false;
  bool shown_renamed = false;
  for (const LibraryChange& change : changes) {
    if (change.kind == LibraryChange::Kind::kImported) {
      if (!CatchUpImport(change)) {
        ReadAll();
        return;
      }
      // Its rows name tests by ID only: the shown test is read again in case it was one of them.
      shown_changed = shown_changed || shown.has_value();
      continue;
    }
    if (!ApplyInPlace(change)) {
      ReadAll();
      return;
    }
    ++applied_in_place_;
    if (shown && change.key == *shown) {
      shown_changed = true;
      shown_renamed = shown_renamed || change.was.has_value();
    }
  }
  if (shown_renamed && !main_.HasPendingChanges()) {
    // A library never gives a test's key to another one: the renamed test is still the shown
    // one, and the view moves to it as it is now (or finds it gone, and reads it as removed).
    const Result<bool> moved = main_.MoveToBookmark(*shown);
    if (!moved) {
      list_.SetStale(true);
      return;
    }
    if (*moved) return;
  }
  if (shown_changed) RereadShown();
}

bool LiveChanges::CatchUpImport(const LibraryChange& import) {
  if (import.history_to - import.history_from >= kMostCaughtUp) return false;
  const Result<std::optional<QList<LibraryChange>>> recorded =
      main_.RecordedChanges(import.history_from, import.history_to);
  // A history that cannot be read, or that is not there, cannot tell: the whole list is read.
  if (!recorded || !recorded->has_value()) return false;
  for (const LibraryChange& change : **recorded) {
    if (!ApplyInPlace(change)) return false;
    ++applied_in_place_;
  }
  return true;
}

bool LiveChanges::ApplyInPlace(const LibraryChange& change) {
  switch (change.kind) {
    case LibraryChange::Kind::kAdded:
      if (list_.HasItem(change.id)) return false;
      list_.AddItem(change.id);
      return true;
    case LibraryChange::Kind::kDeleted: {
      const std::optional<bool> older = RemovesOlderThanAddedHere(change);
      if (!older) return false;
      if (*older) return true;
      return list_.RemoveItem(change.id);
    }
    case LibraryChange::Kind::kChanged: {
      if (!change.was || *change.was == change.id) return true;
      // The selection follows the test to its new ID, as the shown test does.
      const bool selected = list_.SelectedId() == change.was;
      if (list_.HasItem(change.id) || !list_.RemoveItem(*change.was)) return false;
      list_.AddItem(change.id);
      if (selected) list_.ShowSelected(change.id);
      return true;
    }
    case LibraryChange::Kind::kImported:
    case LibraryChange::Kind::kReload:
      break;
  }
  return false;
}

void LiveChanges::AddedHere(const QString& id, std::int64_t key) { added_here_[id] = key; }

std::optional<bool> LiveChanges::RemovesOlderThanAddedHere(const LibraryChange& removal) const {
  const auto added = added_here_.find(removal.id);
  if (added == added_here_.end()) return false;
  // An import's history rows name no key.
  if (removal.key == 0) return std::nullopt;
  return removal.key < added->second;
}

void LiveChanges::ReadAll() {
  ++full_reads_;
  const std::optional<QString> selected = list_.SelectedId();
  const Result<QStringList> ids = main_.AllIds();
  if (!ids) {
    // Read again at the next catch-up; until then the list says it may be out of date.
    read_all_ = true;
    list_.SetStale(true);
    return;
  }
  list_.SetItemsSorted(*ids);
  // The program's own selection: it shows the same test again without selecting it anew.
  if (selected) list_.ShowSelected(*selected);
  RereadShown();
}

void LiveChanges::RereadShown() {
  // Pending changes keep the shown record as typed; only a failed read leaves the list stale.
  if (const auto reread = main_.RereadCurrent(); !reread.Ok()) list_.SetStale(true);
}
