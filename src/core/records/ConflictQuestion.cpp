#include "core/records/ConflictQuestion.h"

#include "core/common/Dialogs.h"

namespace {

QString Version(const CommandRecord& record) {
  QString instructions = record.Instructions;
  instructions.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return QStringLiteral("Command Line 1: ") + record.CommandDetail0 +
         QStringLiteral("\nCommand Line 2: ") + record.CommandDetail1 +
         QStringLiteral("\nTest Instructions: ") + instructions;
}

}  // namespace

QString ConflictQuestion::Text(const StoreConflict& conflict) {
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

ConflictAnswer ConflictQuestion::Resolve(const StoreConflict& conflict) {
  const int answer =
      dialogs_.MessageBox(Text(conflict), QString::fromLatin1(kTitle),
                          MessageButtons::YesNoDefaultCancel, MessageIcon::Exclamation);
  if (answer == kResultYes) return ConflictAnswer::KeepYours;
  if (answer == kResultNo) return ConflictAnswer::TakeStored;
  return ConflictAnswer::StoreNothing;
}
