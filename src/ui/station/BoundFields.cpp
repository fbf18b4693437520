#include "ui/station/BoundFields.h"

#include <QLineEdit>
#include <QTextDocument>

#include "ui/toolkit/MultiLineTextBox.h"

namespace {

QString ToBoxLines(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

QString ToRecordLines(QString text) {
  return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// The box's text with its line breaks as line feeds and every other character as it stands:
// toPlainText() would also turn no-break spaces into plain ones, and storing edited instructions
// would then change parts of them that nobody typed.
QString InstructionsText(const MultiLineTextBox& box) {
  QString text = box.document()->toRawText();
  for (QChar& c : text) {
    if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) c = QLatin1Char('\n');
  }
  return text;
}

// The start of instructions too long for the box, and a mark that says what is not shown.
QString ShownInPart(const QString& instructions) {
  qsizetype kept = BoundFields::kShownInstructionsLength;
  if (instructions.at(kept - 1).isHighSurrogate()) --kept;
  return ToBoxLines(instructions.left(kept)) +
         QStringLiteral(
             "\u2026\n[Shown in part: these instructions hold %1 characters, more than "
             "the box shows or edits. They are kept as they are.]")
             .arg(QString::number(instructions.size()));
}

// The start of a command line too long for its box, and a mark that says what is not shown.
QString CommandShownInPart(const QString& command) {
  qsizetype kept = BoundFields::kShownCommandLength;
  if (command.at(kept - 1).isHighSurrogate()) --kept;
  return command.left(kept) +
         QStringLiteral(
             "\u2026 [Shown in part: this command line holds %1 characters, more than the "
             "box shows or edits. It is kept as it is.]")
             .arg(QString::number(command.size()));
}

// Shows a command line in its box: whole, or in part and read-only when too long, keeping the
// whole line in `whole`.
void ShowCommand(QLineEdit& box, const QString& command, std::optional<QString>& whole) {
  if (command.size() > BoundFields::kShownCommandLength) {
    whole = command;
    box.setText(CommandShownInPart(command));
    box.setReadOnly(true);
    box.setCursorPosition(0);
  } else {
    whole.reset();
    box.setReadOnly(false);
    box.setText(command);
  }
}

}  // namespace

BoundFields::BoundFields(QLineEdit* test_id, QLineEdit* command0, QLineEdit* command1,
                         MultiLineTextBox* instructions)
    : test_id_(test_id), command0_(command0), command1_(command1), instructions_(instructions) {}

void BoundFields::Show(const std::optional<CommandRecord>& record) {
  const CommandRecord shown = record.value_or(CommandRecord{});
  test_id_->setText(shown.CmdID);
  ShowCommand(*command0_, shown.CommandDetail0, whole_commands_[0]);
  ShowCommand(*command1_, shown.CommandDetail1, whole_commands_[1]);
  if (shown.Instructions.size() > kShownInstructionsLength) {
    whole_instructions_ = shown.Instructions;
    instructions_->setPlainText(ShownInPart(shown.Instructions));
    instructions_->SetHeld(true);
  } else {
    whole_instructions_.reset();
    instructions_->SetHeld(false);
    instructions_->setPlainText(ToBoxLines(shown.Instructions));
  }
  shown_ = BoxTexts();
}

CommandRecord BoundFields::BoxTexts() const {
  return {test_id_->text(), command0_->text(), command1_->text(), InstructionsText(*instructions_)};
}

CommandRecord BoundFields::Texts() const {
  CommandRecord texts = BoxTexts();
  texts.Instructions =
      whole_instructions_ ? *whole_instructions_ : ToRecordLines(texts.Instructions);
  if (whole_commands_[0]) texts.CommandDetail0 = *whole_commands_[0];
  if (whole_commands_[1]) texts.CommandDetail1 = *whole_commands_[1];
  return texts;
}

std::map<QString, QString> BoundFields::ChangedFields() const {
  const CommandRecord now = BoxTexts();
  std::map<QString, QString> changed;
  if (now.CmdID != shown_.CmdID) changed[QStringLiteral("CmdID")] = now.CmdID;
  if (now.CommandDetail0 != shown_.CommandDetail0) {
    changed[QStringLiteral("CommandDetail0")] = now.CommandDetail0;
  }
  if (now.CommandDetail1 != shown_.CommandDetail1) {
    changed[QStringLiteral("CommandDetail1")] = now.CommandDetail1;
  }
  if (now.Instructions != shown_.Instructions) {
    changed[QStringLiteral("Instructions")] = ToRecordLines(now.Instructions);
  }
  return changed;
}

void BoundFields::MarkStored() { shown_ = BoxTexts(); }
