#include "core/records/RecordCatalog.h"

#include "core/records/IdListView.h"
#include "core/records/StoreFailure.h"
#include "core/text/MessageText.h"

RecordCatalog::RecordCatalog(RecordView& main, RecordView& check, RecordDecider& decider,
                             IdListView& list, QObject* parent)
    : QObject(parent),
      main_(main),
      check_(check),
      decider_(decider),
      list_(list),
      live_changes_(main, list) {
  main_.SetConflictResolver(&decider_);
}

RecordCatalog::~RecordCatalog() = default;

void RecordCatalog::WatchLibrary() { live_changes_.Watch(); }

RecordCatalog::CommandScope::CommandScope(RecordCatalog& commands) : commands_(commands) {
  commands_.live_changes_.Hold();
  commands_.store_failed_ = false;
}

RecordCatalog::CommandScope::~CommandScope() {
  // After a failure the library is left alone until the technician's next command.
  commands_.live_changes_.Release(!commands_.store_failed_);
}

template <typename Steps>
bool RecordCatalog::Run(const QString& command, Steps steps) {
  const Result<void> done = steps();
  // The technician may have chosen to store nothing: the typed texts stay, the command stops,
  // and there is nothing to report.
  if (!done && !IsCancelled(done)) {
    store_failed_ = true;
    ReportFailure(command, done.Error());
  }
  ReportDroppedEdits();
  return done.Ok();
}

void RecordCatalog::ReportFailure(const QString& command, const QString& failure) {
  decider_.CommandFailed(command, failure);
}

void RecordCatalog::ReportDroppedEdits() {
  const auto dropped = main_.TakeDroppedEdits();
  if (!dropped) return;
  if (!dropped->record_removed || dropped->test_id.isEmpty()) {
    decider_.EditsNotStored(*dropped);
    return;
  }
  if (decider_.AddRemovedTestAgain(*dropped)) AddBack(*dropped);
}

void RecordCatalog::AddBack(const RecordView::DroppedEdits& dropped) {
  const Result<void> added = AddBackSteps(dropped);
  if (!added && !IsCancelled(added)) {
    store_failed_ = true;
    ReportFailure(QStringLiteral("Adding test \"") + dropped.test_id + QStringLiteral("\" again"),
                  added.Error());
  }
}

Result<void> RecordCatalog::AddBackSteps(const RecordView::DroppedEdits& dropped) {
  const auto back_to = main_.Bookmark();
  RETURN_IF_FAILED(main_.AddNew(dropped.typed));
  if (Result<void> sought = main_.SeekId(dropped.test_id); !sought) {
    if (!IsCancelled(sought)) main_.CancelAddNew();
    return sought;
  }
  NoteAdded(dropped.test_id);
  // The command went on to another test: the fields show that one again.
  if (back_to) RETURN_IF_FAILED(main_.MoveToBookmark(*back_to));
  // A library station's list dropped the test when it was removed; the command's end lists it.
  live_changes_.ReadAllAfterCommand();
  return {};
}

bool RecordCatalog::MayAdd(const QString& id) {
  if (id.size() <= kTestIdLimit) return true;
  decider_.IdTooLong(id, kTestIdLimit);
  return false;
}

bool RecordCatalog::AddsNew(const QString& id) { return MayAdd(id) && decider_.AddNewTest(id); }

Result<void> RecordCatalog::RefreshTestList() {
  RETURN_IF_FAILED(main_.Refresh());
  // One read of the whole ID column instead of a walk record by record: the list gets the same
  // items, and a station with many tests still rebuilds it at once.
  ASSIGN_OR_RETURN(const QStringList ids, main_.AllIds());
  list_.SetItemsSorted(ids);
  return {};
}

Result<void> RecordCatalog::AddTestRecord(const QString& id) {
  RETURN_IF_FAILED(main_.AddNew(CommandRecord{id, {}, {}, {}}));
  Result<void> sought = main_.SeekId(id);
  // The insert is one statement: when it fails, nothing of the record is in the table.
  if (!sought && !IsCancelled(sought)) main_.CancelAddNew();
  if (sought) NoteAdded(id);
  return sought;
}

void RecordCatalog::NoteAdded(const QString& id) {
  if (const auto key = main_.Bookmark()) live_changes_.AddedHere(id, *key);
}

void RecordCatalog::SelectTest() {
  const CommandScope scope(*this);
  const std::optional<QString> selected = list_.SelectedId();
  if (!selected || selected->isEmpty()) return;
  const QString& id = *selected;
  const bool done = Run(QStringLiteral("Selecting test \"%1\"").arg(ShortForMessage(id)),
                        [this, &id]() -> Result<void> {
                          RETURN_IF_FAILED(main_.SeekId(id));
                          if (!main_.NoMatch()) return {};
                          // Another program has removed the listed test.
                          if (!AddsNew(id)) return {};
                          return AddTestRecord(id);
                        });
  // The fields still show the test they showed (its typed changes could not be stored): the list
  // marks that one again, not the one just picked.
  if (!done) list_.ShowSelected(main_.Shown().CmdID);
}

void RecordCatalog::AddOrFindTest() {
  const CommandScope scope(*this);
  const std::optional<QString> asked = decider_.IdToAddOrFind();
  if (!asked) return;
  const QString& id = *asked;
  Run(QStringLiteral("Add/Find"), [this, &id]() -> Result<void> {
    RETURN_IF_FAILED(check_.SeekId(id));
    if (check_.NoMatch()) {
      if (!AddsNew(id)) return {};
      RETURN_IF_FAILED(AddTestRecord(id));
      RETURN_IF_FAILED(RefreshTestList());
    }
    return main_.SeekId(id);
  });
}

void RecordCatalog::DeleteTest() {
  const CommandScope scope(*this);
  if (main_.Shown().CmdID.isEmpty()) return;
  const QString id = main_.Shown().CmdID;
  if (!decider_.DeleteShownTest(id)) return;
  Run(QStringLiteral("Delete"), [this, &id]() -> Result<void> {
    const auto shown = main_.Bookmark();
    RETURN_IF_FAILED(main_.SeekId(id));
    // Typed changes to a test that is being deleted need no report.
    main_.TakeDroppedEdits();
    // Only the shown record is ever deleted. The seek lands elsewhere, or nowhere, when another
    // program has removed it meanwhile.
    bool on_shown = shown && !main_.NoMatch() && main_.Bookmark() == shown;
    if (!on_shown && shown) {
      ASSIGN_OR_RETURN(const bool back, main_.MoveToBookmark(*shown));
      if (back) on_shown = main_.Current()->CmdID == id;
    }
    bool deleted = false;
    if (on_shown) {
      ASSIGN_OR_RETURN(deleted, main_.Delete());
    }
    if (!deleted) {
      decider_.NothingToDelete(id);
      return RefreshTestList();
    }
    RETURN_IF_FAILED(RefreshTestList());
    return main_.MoveFirst();
  });
}
