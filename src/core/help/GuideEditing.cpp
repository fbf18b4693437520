#include "core/help/GuideEditing.h"

#include <utility>

#include "core/common/Dialogs.h"
#include "core/help/HelpFiles.h"
#include "core/text/TextFile.h"
#include "core/text/TimeText.h"

namespace {

const QString kEditorTitle = QStringLiteral("Help Edit");

// The editor's own line ends: a paragraph separator ends each line, and Shift+Enter puts a line
// separator inside a paragraph, which the user sees as a line end too. Both are written as CR LF.
const QString kLineEnds =
    QStringLiteral("%1%2").arg(QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator));

QStringList LinesOf(QString raw_text) {
  raw_text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
  return raw_text.split(QChar::ParagraphSeparator);
}

}  // namespace

GuideEditing::GuideEditing(Dialogs& dialogs, StationFolder station)
    : dialogs_(dialogs), station_(std::move(station)), title_(kEditorTitle) {}

GuideEditing::Loaded GuideEditing::Load(bool text_modified) {
  file_name_ = QString::fromLatin1(kGuideFileName);
  path_ = station_.File(file_name_);
  title_ = kEditorTitle + QStringLiteral("  ") + file_name_;
  if (HasUnsavedEdits(text_modified)) return {};

  // A refused guide leaves the text as it was, but that is not the file's content: nothing typed
  // into it could be saved without replacing the refused file.
  Result<QStringList> guide = ReadGuide(path_, kEditableGuideBytes);
  load_refused_ = !guide;
  if (!guide) return {std::nullopt, guide.Failure()};
  return {std::move(guide).Value(), {}};
}

GuideEditing::Saved GuideEditing::Save(const QString& raw_text) {
  if (load_refused_) {
    return {Fault{QStringLiteral("Nothing was saved: the file %1 could not be opened, so the text "
                                 "shown here is not its content and saving it would replace the "
                                 "file.")
                      .arg(FullPath(path_))},
            {}};
  }
  const OutsideCodePage found = FirstCharacterOutsideCodePage(raw_text, kLineEnds);
  if (found.Found()) {
    return {Fault{QStringLiteral("Nothing was saved: the character %1 cannot be held by the file "
                                 "%2, which is 8-bit Windows-1252 text. The character is "
                                 "selected; replace it and save again.")
                      .arg(found.Describe(raw_text), FullPath(path_))},
            found};
  }
  Saved saved{WriteGuide(path_, LinesOf(raw_text)), {}};
  if (saved) {
    title_ = kEditorTitle + QStringLiteral(" ") + file_name_ + QStringLiteral(" - Saved ") +
             HourMinuteAmPmText(dialogs_.CurrentTime());
  }
  return saved;
}

void GuideEditing::Report(const Loaded& loaded) const {
  if (loaded.read) return;
  if (ReadFailureOf(loaded.read) == ReadFailure::kTooLarge) {
    dialogs_.MessageBox(QStringLiteral("The file is too large to open."), QString(),
                        MessageButtons::Ok, MessageIcon::None);
    return;
  }
  dialogs_.MessageBox(loaded.read.Error(), kEditorTitle, MessageButtons::Ok,
                      MessageIcon::Exclamation);
}

void GuideEditing::Report(const Saved& saved) const {
  if (saved) return;
  dialogs_.MessageBox(saved.written.Error(), kEditorTitle, MessageButtons::Ok,
                      MessageIcon::Exclamation);
}

GuideEditing::Closing GuideEditing::Close(bool text_modified) {
  if (!HasUnsavedEdits(text_modified)) return Closing::kClose;
  const int answer = dialogs_.MessageBox(
      QStringLiteral("The guide %1 has changes that are not saved.\n\nSave them before closing? "
                     "Yes saves them, No discards them, Cancel keeps the editor open.")
          .arg(file_name_),
      kEditorTitle, MessageButtons::YesNoCancel, MessageIcon::Exclamation);
  if (answer == kResultCancel) return Closing::kStayOpen;
  return answer == kResultYes ? Closing::kSaveFirst : Closing::kDiscard;
}
