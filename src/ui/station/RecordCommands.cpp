#include "ui/station/RecordCommands.h"

#include "core/common/Dialogs.h"
#include "core/records/StoreError.h"
#include "core/text/MessageText.h"
#include "ui/station/TestListClicks.h"
#include "ui/station/QuarvilTest.h"

namespace {

const QString kErrorTitle = QStringLiteral("Error");

}  // namespace

RecordCommands::RecordCommands(QuarvilTest& window) : QObject(&window), window_(window) {
  auto* clicks = new TestListClicks(window_.lstTestIDs);
  connect(clicks, &TestListClicks::Clicked, this, &RecordCommands::SelectTest);
  connect(window_.cmdAddFind, &QPushButton::clicked, this, &RecordCommands::AddOrFindTest);
  connect(window_.cmdDelete, &QPushButton::clicked, this, &RecordCommands::DeleteTest);
}

template <typename Steps>
bool RecordCommands::Run(const QString& command, Steps steps) {
  bool done = true;
  try {
    steps();
  } catch (const StoreError& error) {
    ReportFailure(command, error);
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
  const auto dropped = window_.datCommands.TakeDroppedEdits();
  if (!dropped) return;
  window_.dialogs().MessageBox(DescribeDroppedEdits(*dropped), kErrorTitle, MessageButtons::Ok,
                               MessageIcon::Exclamation);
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
  RecordView& view = window_.datCommands;
  view.Refresh();
  // One read of the whole ID column instead of a walk record by record: the list gets the same
  // items, and a station with many tests still rebuilds it at once.
  window_.lstTestIDs->SetItemsSorted(view.AllIds());
}

void RecordCommands::AddTestRecord(const QString& id) {
  RecordView& view = window_.datCommands;
  view.AddNew();
  window_.txtTestId->setText(id);
  try {
    window_.SeekTest(view, id);
  } catch (const StoreError&) {
    // The insert is one statement: when it fails, nothing of the record is in the table.
    view.CancelAddNew();
    throw;
  }
}

void RecordCommands::SelectTest() {
  const int row = window_.lstTestIDs->SelectedRow();
  if (row < 0) return;
  const QString id = window_.lstTestIDs->Text(row);
  if (id.isEmpty()) return;
  const bool done = Run(QStringLiteral("Selecting test \"%1\"").arg(ShortForMessage(id)), [this, &id] {
    window_.SeekTest(window_.datCommands, id);
    if (!window_.datCommands.NoMatch()) return;
    // Another program has removed the listed test.
    if (!MayAdd(id) || !UserWantsNewRecord()) return;
    AddTestRecord(id);
  });
  // The fields still show the test they showed (its typed changes could not be stored): the list
  // marks that one again, not the one just picked.
  if (!done) window_.lstTestIDs->ShowSelected(window_.txtTestId->text());
}

void RecordCommands::AddOrFindTest() {
  const QString id =
      window_.dialogs().InputBox(QStringLiteral("Please Enter Test Reference to Add or Find."),
                                 QStringLiteral("Test Reference Add/Find"));
  if (id.isEmpty()) return;
  Run(QStringLiteral("Add/Find"), [this, &id] {
    window_.SeekTest(window_.datCommandsChk, id);
    if (window_.datCommandsChk.NoMatch()) {
      if (!MayAdd(id) || !UserWantsNewRecord()) return;
      AddTestRecord(id);
      RefreshTestList();
    }
    window_.SeekTest(window_.datCommands, id);
  });
}

void RecordCommands::DeleteTest() {
  if (window_.txtTestId->text().isEmpty()) return;
  const int answer = window_.dialogs().MessageBox(
      QStringLiteral("Do you really want to Delete this Record"), QStringLiteral("Delete Record"),
      MessageButtons::OkCancel, MessageIcon::None);
  if (answer != kResultOk) return;
  const QString id = window_.txtTestId->text();
  RecordView& view = window_.datCommands;
  Run(QStringLiteral("Delete"), [this, &id, &view] {
    const auto shown = view.Bookmark();
    window_.SeekTest(view, id);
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
