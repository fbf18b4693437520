#include "core/records/RecordBoxes.h"

#include "core/common/Dialogs.h"
#include "core/text/MessageText.h"

namespace {

const QString kErrorTitle = QStringLiteral("Error");

QString Version(const CommandRecord& record) {
  QString instructions = record.Instructions;
  instructions.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return QStringLiteral("Command Line 1: ") + record.CommandDetail0 +
         QStringLiteral("\nCommand Line 2: ") + record.CommandDetail1 +
         QStringLiteral("\nTest Instructions: ") + instructions;
}

QString ConflictText(const StoreConflict& conflict) {
  // Plain concatenation: the texts may hold "%1" and the like, which arg() would substitute.
  return QStringLiteral("Test \"") + conflict.stored.CmdID +
         QStringLiteral(
             "\" was changed at another station after it was shown here.\n\n"
             "Your version:\n") +
         Version(conflict.yours) + QStringLiteral("\n\nThe stored version:\n") +
         Version(conflict.stored) +
         QStringLiteral(
             "\n\nYes stores your version over the stored one.\n"
             "No shows the stored version and gives up your typed changes.\n"
             "Cancel stores nothing: your texts stay in the fields.");
}

}  // namespace

std::optional<QString> RecordBoxes::IdToAddOrFind() {
  const QString id =
      dialogs_.InputBox(QStringLiteral("Please Enter Test Reference to Add or Find."),
                        QStringLiteral("Test Reference Add/Find"));
  if (id.isEmpty()) return std::nullopt;
  return id;
}

bool RecordBoxes::AddNewTest(const QString& /*id*/) {
  return dialogs_.MessageBox(QStringLiteral("Add New Record ?"),
                             QStringLiteral("Add New Record Yes/No"), MessageButtons::YesNo,
                             MessageIcon::None) == kResultYes;
}

bool RecordBoxes::DeleteShownTest(const QString& /*id*/) {
  return dialogs_.MessageBox(QStringLiteral("Do you really want to Delete this Record"),
                             QStringLiteral("Delete Record"), MessageButtons::OkCancel,
                             MessageIcon::None) == kResultOk;
}

bool RecordBoxes::AddRemovedTestAgain(const RecordView::DroppedEdits& dropped) {
  // Yes, the default, keeps what was typed.
  return dialogs_.MessageBox(
             DescribeDroppedEdits(dropped) + QStringLiteral("\n\nAdd test \"") + dropped.test_id +
                 QStringLiteral("\" again, as a new test holding the texts you typed?"),
             kErrorTitle, MessageButtons::YesNo, MessageIcon::Exclamation) == kResultYes;
}

ConflictAnswer RecordBoxes::Resolve(const StoreConflict& conflict) {
  const int answer =
      dialogs_.MessageBox(ConflictText(conflict), QString::fromLatin1(kConflictTitle),
                          MessageButtons::YesNoDefaultCancel, MessageIcon::Exclamation);
  if (answer == kResultYes) return ConflictAnswer::KeepYours;
  if (answer == kResultNo) return ConflictAnswer::TakeStored;
  return ConflictAnswer::StoreNothing;
}

void RecordBoxes::CommandFailed(const QString& command, const QString& failure) {
  dialogs_.MessageBox(
      QStringLiteral("%1 failed.\n\n%2\n\nThe texts typed into the shown test are still in its "
                     "fields.")
          .arg(command, failure),
      kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
}

void RecordBoxes::EditsNotStored(const RecordView::DroppedEdits& dropped) {
  dialogs_.MessageBox(DescribeDroppedEdits(dropped), kErrorTitle, MessageButtons::Ok,
                      MessageIcon::Exclamation);
}

void RecordBoxes::IdTooLong(const QString& id, int limit) {
  dialogs_.MessageBox(
      QStringLiteral("The test ID \"%1\" has %2 characters; a test ID can have at most %3. No "
                     "test was added.")
          .arg(ShortForMessage(id), QString::number(id.size()), QString::number(limit)),
      kErrorTitle, MessageButtons::Ok, MessageIcon::None);
}

void RecordBoxes::NothingToDelete(const QString& id) {
  dialogs_.MessageBox(
      QStringLiteral("The test \"%1\" no longer exists in the test database: another program "
                     "has removed it. Nothing was deleted.")
          .arg(ShortForMessage(id)),
      kErrorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
}
