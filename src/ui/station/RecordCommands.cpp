#include "ui/station/RecordCommands.h"

#include "core/common/Dialogs.h"
#include "core/records/LibraryWatch.h"
#include "core/records/PgConnection.h"
#include "core/records/StoreConflict.h"
#include "core/records/StoreError.h"
#include "core/text/MessageText.h"
#include "ui/station/QuarvilTest.h"
#include "ui/station/TestListClicks.h"

namespace {

const QString kErrorTitle = QStringLiteral("Error");

void SeekTest(RecordView& view, const QString& id) {
  view.SetIndex(QString::fromLatin1(RecordView::kIndex));
  view.Seek(id);
}

}  // namespace

RecordCommands::RecordCommands(QuarvilTest& window)
    : QObject(&window), window_(window), conflict_question_(window.dialogs()) {
  window_.Session().datCommands.SetConflictResolver(&conflict_question_);
  auto* clicks = new TestListClicks(window_.lstTestIDs);
  connect(clicks, &TestListClicks::Clicked, this, &RecordCommands::SelectTest);
  connect(window_.cmdAddFind, &QPushButton::clicked, this, &RecordCommands::AddOrFindTest);
  connect(window_.cmdDelete, &QPushButton::clicked, this, &RecordCommands::DeleteTest);
  connect(&window_.Session(), &StationSession::RecordStoreOpened, this,
          &RecordCommands::WatchLibrary);
  live_changes_.setSingleShot(true);
  live_changes_.setInterval(20);
  connect(&live_changes_, &QTimer::timeout, this, &RecordCommands::ShowLiveChanges);
}

QString RecordCommands::StaleListTip() {
  return QStringLiteral(
      "Existing Tests Id's to select\n(The test library cannot be reached: this "
      "list may be out of date.)");
}

void RecordCommands::WatchLibrary() {
  watching_library_ = IsLibraryLocation(window_.Session().datCommands.DatabaseName());
  if (!watching_library_) return;
  try {
    watch_ = new LibraryWatch(window_.Session().datCommands.DatabaseName(), this);
  } catch (const StoreError&) {
    // Reached a moment ago by the start-up: the next command tries again.
    SetListStale(true);
    return;
  }
  connect(watch_, &LibraryWatch::Changed, this, [this](int session_id) {
    // The station's own stores need no catching up: its commands keep the list and the fields
    // as they should be.
    if (session_id != window_.Session().datCommands.SessionId()) live_changes_.start();
  });
  connect(watch_, &LibraryWatch::Lost, this, [this] { SetListStale(true); });
}

void RecordCommands::SetListStale(bool stale) {
  window_.lstTestIDs->setToolTip(stale ? StaleListTip()
                                       : QStringLiteral("Existing Tests Id's to select"));
}

void RecordCommands::ShowLiveChanges() {
  // A command waiting on a question reads the list and moves the view itself; it goes first.
  if (in_command_) {
    changes_waiting_ = true;
    return;
  }
  changes_waiting_ = false;
  const int selected = window_.lstTestIDs->SelectedRow();
  const QString selected_id = selected < 0 ? QString() : window_.lstTestIDs->Text(selected);
  try {
    window_.lstTestIDs->SetItemsSorted(window_.Session().datCommands.AllIds());
    // The program's own selection: it shows the same test again without selecting it anew.
    if (selected >= 0) window_.lstTestIDs->ShowSelected(selected_id);
    window_.Session().datCommands.Reread();
  } catch (const StoreError&) {
    SetListStale(true);
  }
}

void RecordCommands::CatchUpWithLibrary() {
  if (!watching_library_) return;
  if (watch_ == nullptr) {
    WatchLibrary();
    if (watch_ == nullptr) return;
  } else if (!watch_->IsUp()) {
    if (!watch_->Reconnect()) return;
  } else if (!changes_waiting_) {
    return;
  }
  SetListStale(false);
  ShowLiveChanges();
}

RecordCommands::CommandScope::CommandScope(RecordCommands& commands) : commands_(commands) {
  commands_.in_command_ = true;
  commands_.store_failed_ = false;
}

RecordCommands::CommandScope::~CommandScope() {
  commands_.in_command_ = false;
  // After a failure the library is left alone until the technician's next command.
  if (!commands_.store_failed_) {
    commands_.CatchUpWithLibrary();
  } else if (commands_.changes_waiting_) {
    commands_.live_changes_.start();
  }
}

template <typename Steps>
bool RecordCommands::Run(const QString& command, Steps steps) {
  bool done = true;
  try {
    steps();
  } catch (const StoreError& error) {
    store_failed_ = true;
    ReportFailure(command, error);
    done = false;
  } catch (const StoreCancelled&) {
    // The technician chose to store nothing: the typed texts stay, the command stops.
    done = false;
  }
  ReportDroppedEdits();
  return done;
}

void RecordCommands::ReportFailure(const QString& command, const StoreError& error) {
  window_.dialogs().MessageBox(
      QStringLiteral("%1 failed.\n\n%2\n\nThe texts typed into the shown test are still in its "
                     "fields.")
          .arg(command, error.Message()),
      kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
}

void RecordCommands::ReportDroppedEdits() {
  const auto dropped = window_.Session().datCommands.TakeDroppedEdits();
  if (!dropped) return;
  const QString report = DescribeDroppedEdits(*dropped);
  if (!dropped->record_removed || dropped->test_id.isEmpty()) {
    window_.dialogs().MessageBox(report, kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  // Yes, the default, keeps what was typed.
  const int answer = window_.dialogs().MessageBox(
      report + QStringLiteral("\n\nAdd test \"") + dropped->test_id +
          QStringLiteral("\" again, as a new test holding the texts you typed?"),
      kErrorTitle, MessageButtons::YesNo, MessageIcon::Exclamation);
  if (answer != kResultYes) return;
  AddBack(*dropped);
}

void RecordCommands::AddBack(const RecordView::DroppedEdits& dropped) {
  RecordView& view = window_.Session().datCommands;
  const auto back_to = view.Bookmark();
  try {
    view.AddNew(dropped.typed);
    try {
      SeekTest(view, dropped.test_id);
    } catch (const StoreError&) {
      view.CancelAddNew();
      throw;
    }
    // The command went on to another test: the fields show that one again.
    if (back_to) view.MoveToBookmark(*back_to);
    // A library station's list dropped the test when it was removed; the command's end lists it.
    changes_waiting_ = watching_library_;
  } catch (const StoreError& error) {
    store_failed_ = true;
    ReportFailure(QStringLiteral("Adding test \"") + dropped.test_id + QStringLiteral("\" again"),
                  error);
  } catch (const StoreCancelled&) {
  }
}

bool RecordCommands::MayAdd(const QString& id) {
  const int limit = window_.txtTestId->MaxLength();
  if (id.size() <= limit) return true;
  window_.dialogs().MessageBox(
      QStringLiteral("The test ID \"%1\" has %2 characters; a test ID can have at most %3. No "
                     "test was added.")
          .arg(ShortForMessage(id), QString::number(id.size()), QString::number(limit)),
      kErrorTitle, MessageButtons::Ok, MessageIcon::None);
  return false;
}

bool RecordCommands::UserWantsNewRecord() {
  return window_.dialogs().MessageBox(QStringLiteral("Add New Record ?"),
                                      QStringLiteral("Add New Record Yes/No"),
                                      MessageButtons::YesNo, MessageIcon::None) == kResultYes;
}

void RecordCommands::RefreshTestList() {
  RecordView& view = window_.Session().datCommands;
  view.Refresh();
  // One read of the whole ID column instead of a walk record by record: the list gets the same
  // items, and a station with many tests still rebuilds it at once.
  window_.lstTestIDs->SetItemsSorted(view.AllIds());
}

void RecordCommands::AddTestRecord(const QString& id) {
  RecordView& view = window_.Session().datCommands;
  view.AddNew();
  window_.txtTestId->setText(id);
  try {
    SeekTest(view, id);
  } catch (const StoreError&) {
    // The insert is one statement: when it fails, nothing of the record is in the table.
    view.CancelAddNew();
    throw;
  }
}

void RecordCommands::SelectTest() {
  const CommandScope scope(*this);
  const int row = window_.lstTestIDs->SelectedRow();
  if (row < 0) return;
  const QString id = window_.lstTestIDs->Text(row);
  if (id.isEmpty()) return;
  const bool done =
      Run(QStringLiteral("Selecting test \"%1\"").arg(ShortForMessage(id)), [this, &id] {
        SeekTest(window_.Session().datCommands, id);
        if (!window_.Session().datCommands.NoMatch()) return;
        // Another program has removed the listed test.
        if (!MayAdd(id) || !UserWantsNewRecord()) return;
        AddTestRecord(id);
      });
  // The fields still show the test they showed (its typed changes could not be stored): the list
  // marks that one again, not the one just picked.
  if (!done) window_.lstTestIDs->ShowSelected(window_.txtTestId->text());
}

void RecordCommands::AddOrFindTest() {
  const CommandScope scope(*this);
  const QString id =
      window_.dialogs().InputBox(QStringLiteral("Please Enter Test Reference to Add or Find."),
                                 QStringLiteral("Test Reference Add/Find"));
  if (id.isEmpty()) return;
  Run(QStringLiteral("Add/Find"), [this, &id] {
    SeekTest(window_.Session().datCommandsChk, id);
    if (window_.Session().datCommandsChk.NoMatch()) {
      if (!MayAdd(id) || !UserWantsNewRecord()) return;
      AddTestRecord(id);
      RefreshTestList();
    }
    SeekTest(window_.Session().datCommands, id);
  });
}

void RecordCommands::DeleteTest() {
  const CommandScope scope(*this);
  if (window_.txtTestId->text().isEmpty()) return;
  const int answer = window_.dialogs().MessageBox(
      QStringLiteral("Do you really want to Delete this Record"), QStringLiteral("Delete Record"),
      MessageButtons::OkCancel, MessageIcon::None);
  if (answer != kResultOk) return;
  const QString id = window_.txtTestId->text();
  RecordView& view = window_.Session().datCommands;
  Run(QStringLiteral("Delete"), [this, &id, &view] {
    const auto shown = view.Bookmark();
    SeekTest(view, id);
    // Typed changes to a test that is being deleted need no report.
    view.TakeDroppedEdits();
    // Only the shown record is ever deleted. The seek lands elsewhere, or nowhere, when another
    // program has removed it meanwhile.
    bool on_shown = shown && !view.NoMatch() && view.Bookmark() == shown;
    if (!on_shown && shown && view.MoveToBookmark(*shown)) on_shown = view.Current()->CmdID == id;
    if (!on_shown || !view.Delete()) {
      window_.dialogs().MessageBox(
          QStringLiteral("The test \"%1\" no longer exists in the test database: another program "
                         "has removed it. Nothing was deleted.")
              .arg(ShortForMessage(id)),
          kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
      RefreshTestList();
      return;
    }
    RefreshTestList();
    view.MoveFirst();
  });
}
