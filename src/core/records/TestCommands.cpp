#include "core/records/TestCommands.h"

#include "core/common/Dialogs.h"
#include "core/records/LibraryWatch.h"
#include "core/records/PgConnection.h"
#include "core/records/SqliteWatch.h"
#include "core/records/StoreFailure.h"
#include "core/records/TestListView.h"
#include "core/text/MessageText.h"

namespace {

const QString kErrorTitle = QStringLiteral("Error");

}  // namespace

TestCommands::TestCommands(RecordView& main, RecordView& check, Dialogs& dialogs,
                           TestListView& list, QObject* parent)
    : QObject(parent),
      main_(main),
      check_(check),
      dialogs_(dialogs),
      list_(list),
      conflict_question_(dialogs) {
  main_.SetConflictResolver(&conflict_question_);
  live_changes_.setSingleShot(true);
  live_changes_.setInterval(20);
  connect(&live_changes_, &QTimer::timeout, this, &TestCommands::ShowLiveChanges);
}

TestCommands::~TestCommands() = default;

void TestCommands::WatchLibrary() {
  watching_library_ = IsLibraryLocation(main_.DatabaseName());
  if (!watching_library_) {
    file_watch_ = std::make_unique<SqliteWatch>(main_);
    connect(file_watch_.get(), &SqliteWatch::Changed, this, [this] { live_changes_.start(); });
    return;
  }
  Result<std::unique_ptr<LibraryWatch>> watch = LibraryWatch::Open(main_.DatabaseName());
  if (!watch) {
    // Reached a moment ago by the start-up: the next command tries again.
    list_.SetStale(true);
    return;
  }
  watch_ = std::move(watch).Value();
  connect(watch_.get(), &LibraryWatch::Changed, this, [this](int session_id) {
    // The station's own stores need no catching up: its commands keep the list and the fields
    // as they should be.
    if (session_id != main_.SessionId()) live_changes_.start();
  });
  connect(watch_.get(), &LibraryWatch::Lost, this, [this] { list_.SetStale(true); });
}

void TestCommands::ShowLiveChanges() {
  // A command waiting on a question reads the list and moves the view itself; it goes first.
  if (in_command_) {
    changes_waiting_ = true;
    return;
  }
  // A store call in progress holds the connection (a timer runs while the window waits for it):
  // the rebuild comes once it has ended.
  if (main_.StoreBusy()) {
    live_changes_.start();
    return;
  }
  changes_waiting_ = false;
  const std::optional<QString> selected = list_.SelectedId();
  const Result<QStringList> ids = main_.AllIds();
  if (!ids) {
    list_.SetStale(true);
    return;
  }
  list_.SetItemsSorted(*ids);
  // The program's own selection: it shows the same test again without selecting it anew.
  if (selected) list_.ShowSelected(*selected);
  // Pending changes keep the shown record as typed; only a failed read leaves the list stale.
  if (const auto reread = main_.RereadCurrent(); !reread.Ok()) list_.SetStale(true);
}

void TestCommands::CatchUpWithLibrary() {
  if (!watching_library_) {
    if (changes_waiting_) ShowLiveChanges();
    return;
  }
  if (watch_ == nullptr) {
    WatchLibrary();
    if (watch_ == nullptr) return;
  } else if (!watch_->IsUp()) {
    if (!watch_->Reconnect()) return;
  } else if (!changes_waiting_) {
    return;
  }
  list_.SetStale(false);
  ShowLiveChanges();
}

TestCommands::CommandScope::CommandScope(TestCommands& commands) : commands_(commands) {
  commands_.in_command_ = true;
  commands_.store_failed_ = false;
}

TestCommands::CommandScope::~CommandScope() {
  commands_.in_command_ = false;
  // After a failure the library is left alone until the technician's next command.
  if (!commands_.store_failed_) {
    commands_.CatchUpWithLibrary();
  } else if (commands_.changes_waiting_) {
    commands_.live_changes_.start();
  }
}

template <typename Steps>
bool TestCommands::Run(const QString& command, Steps steps) {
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

void TestCommands::ReportFailure(const QString& command, const QString& failure) {
  dialogs_.MessageBox(
      QStringLiteral("%1 failed.\n\n%2\n\nThe texts typed into the shown test are still in its "
                     "fields.")
          .arg(command, failure),
      kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
}

void TestCommands::ReportDroppedEdits() {
  const auto dropped = main_.TakeDroppedEdits();
  if (!dropped) return;
  const QString report = DescribeDroppedEdits(*dropped);
  if (!dropped->record_removed || dropped->test_id.isEmpty()) {
    dialogs_.MessageBox(report, kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  // Yes, the default, keeps what was typed.
  const int answer = dialogs_.MessageBox(
      report + QStringLiteral("\n\nAdd test \"") + dropped->test_id +
          QStringLiteral("\" again, as a new test holding the texts you typed?"),
      kErrorTitle, MessageButtons::YesNo, MessageIcon::Exclamation);
  if (answer != kResultYes) return;
  AddBack(*dropped);
}

void TestCommands::AddBack(const RecordView::DroppedEdits& dropped) {
  const Result<void> added = AddBackSteps(dropped);
  if (!added && !IsCancelled(added)) {
    store_failed_ = true;
    ReportFailure(QStringLiteral("Adding test \"") + dropped.test_id + QStringLiteral("\" again"),
                  added.Error());
  }
}

Result<void> TestCommands::AddBackSteps(const RecordView::DroppedEdits& dropped) {
  const auto back_to = main_.Bookmark();
  RETURN_IF_FAILED(main_.AddNew(dropped.typed));
  if (Result<void> sought = main_.SeekId(dropped.test_id); !sought) {
    if (!IsCancelled(sought)) main_.CancelAddNew();
    return sought;
  }
  // The command went on to another test: the fields show that one again.
  if (back_to) RETURN_IF_FAILED(main_.MoveToBookmark(*back_to));
  // A library station's list dropped the test when it was removed; the command's end lists it.
  changes_waiting_ = watching_library_;
  return {};
}

bool TestCommands::MayAdd(const QString& id) {
  if (id.size() <= kTestIdLimit) return true;
  dialogs_.MessageBox(
      QStringLiteral("The test ID \"%1\" has %2 characters; a test ID can have at most %3. No "
                     "test was added.")
          .arg(ShortForMessage(id), QString::number(id.size()), QString::number(kTestIdLimit)),
      kErrorTitle, MessageButtons::Ok, MessageIcon::None);
  return false;
}

bool TestCommands::UserWantsNewRecord() {
  return dialogs_.MessageBox(QStringLiteral("Add New Record ?"),
                             QStringLiteral("Add New Record Yes/No"), MessageButtons::YesNo,
                             MessageIcon::None) == kResultYes;
}

Result<void> TestCommands::RefreshTestList() {
  RETURN_IF_FAILED(main_.Refresh());
  // One read of the whole ID column instead of a walk record by record: the list gets the same
  // items, and a station with many tests still rebuilds it at once.
  ASSIGN_OR_RETURN(const QStringList ids, main_.AllIds());
  list_.SetItemsSorted(ids);
  return {};
}

Result<void> TestCommands::AddTestRecord(const QString& id) {
  RETURN_IF_FAILED(main_.AddNew(TestRecord{id, {}, {}, {}}));
  Result<void> sought = main_.SeekId(id);
  // The insert is one statement: when it fails, nothing of the record is in the table.
  if (!sought && !IsCancelled(sought)) main_.CancelAddNew();
  return sought;
}

void TestCommands::SelectTest() {
  const CommandScope scope(*this);
  const std::optional<QString> selected = list_.SelectedId();
  if (!selected || selected->isEmpty()) return;
  const QString& id = *selected;
  const bool done = Run(QStringLiteral("Selecting test \"%1\"").arg(ShortForMessage(id)),
                        [this, &id]() -> Result<void> {
                          RETURN_IF_FAILED(main_.SeekId(id));
                          if (!main_.NoMatch()) return {};
                          // Another program has removed the listed test.
                          if (!MayAdd(id) || !UserWantsNewRecord()) return {};
                          return AddTestRecord(id);
                        });
  // The fields still show the test they showed (its typed changes could not be stored): the list
  // marks that one again, not the one just picked.
  if (!done) list_.ShowSelected(main_.Shown().CmdID);
}

void TestCommands::AddOrFindTest() {
  const CommandScope scope(*this);
  const QString id =
      dialogs_.InputBox(QStringLiteral("Please Enter Test Reference to Add or Find."),
                        QStringLiteral("Test Reference Add/Find"));
  if (id.isEmpty()) return;
  Run(QStringLiteral("Add/Find"), [this, &id]() -> Result<void> {
    RETURN_IF_FAILED(check_.SeekId(id));
    if (check_.NoMatch()) {
      if (!MayAdd(id) || !UserWantsNewRecord()) return {};
      RETURN_IF_FAILED(AddTestRecord(id));
      RETURN_IF_FAILED(RefreshTestList());
    }
    return main_.SeekId(id);
  });
}

void TestCommands::DeleteTest() {
  const CommandScope scope(*this);
  if (main_.Shown().CmdID.isEmpty()) return;
  const int answer = dialogs_.MessageBox(QStringLiteral("Do you really want to Delete this Record"),
                                         QStringLiteral("Delete Record"), MessageButtons::OkCancel,
                                         MessageIcon::None);
  if (answer != kResultOk) return;
  const QString id = main_.Shown().CmdID;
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
      dialogs_.MessageBox(
          QStringLiteral("The test \"%1\" no longer exists in the test database: another program "
                         "has removed it. Nothing was deleted.")
              .arg(ShortForMessage(id)),
          kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
      return RefreshTestList();
    }
    RETURN_IF_FAILED(RefreshTestList());
    return main_.MoveFirst();
  });
}
