#include "ui/help/QuarvelTestHelpEdit.h"

#include <QCloseEvent>
#include <QTextCursor>
#include <QTextDocument>

#include "core/help/HelpFiles.h"
#include "core/text/CodePage.h"
#include "core/text/TextFile.h"
#include "core/text/TimeText.h"
#include "ui/help/HelpFonts.h"
#include "ui/toolkit/Twips.h"
#include "ui/toolkit/WindowKeys.h"

namespace {

constexpr int kClientWidth = 10620;
constexpr int kClientHeight = 5160;
const QString kEditorTitle = QStringLiteral("Help Edit");

// The raw text keeps every character as typed (toPlainText would turn a no-break space, byte
// 0xA0 of the guide, into a blank); lines are separated by paragraph separators, and Shift+Enter
// puts a line separator inside a paragraph, which the user sees as a line end too.
QStringList LinesOf(const QTextDocument& document) {
  QString text = document.toRawText();
  text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
  return text.split(QChar::ParagraphSeparator);
}

}  // namespace

QuarvelTestHelpEdit::QuarvelTestHelpEdit(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window), dialogs_(dialogs) {
  setObjectName(QStringLiteral("QuarvelTestHelpEdit"));
  setWindowTitle(kEditorTitle);
  SizeClientInTwips(this, kClientWidth, kClientHeight);

  TextDisplay = new MultiLineTextBox(this);
  TextDisplay->setObjectName(QStringLiteral("TextDisplay"));
  TextDisplay->setFont(GuideFont());
  TextDisplay->setLineWrapMode(QPlainTextEdit::NoWrap);
  TextDisplay->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TextDisplay->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  TextDisplay->setTabChangesFocus(true);
  PlaceInTwips(TextDisplay, 240, 240, 10215, 4335);

  cmdSave = new QPushButton(QStringLiteral("Save"), this);
  cmdSave->setObjectName(QStringLiteral("cmdSave"));
  PlaceInTwips(cmdSave, 240, 4680, 1455, 375);

  lblCurrentFile = new QLabel(this);
  lblCurrentFile->setObjectName(QStringLiteral("lblCurrentFile"));
  PlaceInTwips(lblCurrentFile, 1920, 4800, 255, 135);
  lblCurrentFile->hide();

  setTabOrder(TextDisplay, cmdSave);
  TextDisplay->setFocus();
  connect(cmdSave, &QPushButton::clicked, this, &QuarvelTestHelpEdit::Save);
  WindowKeys::SetCancelButton(cmdSave);
  WindowKeys::Install(this);
}

bool QuarvelTestHelpEdit::HasUnsavedEdits() const {
  return !load_refused_ && TextDisplay->document()->isModified();
}

bool QuarvelTestHelpEdit::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (activation_.Activates(event)) LoadGuide();
  return handled;
}

void QuarvelTestHelpEdit::LoadGuide() {
  lblCurrentFile->setText(QString::fromLatin1(kGuideFileName));
  setWindowTitle(kEditorTitle + QStringLiteral("  ") + CurrentFile());
  // Unsaved edits stay; the file is read again once they are saved or discarded.
  if (HasUnsavedEdits()) return;

  const Result<QStringList> guide = ReadGuide(CurrentFile(), kEditableGuideBytes);
  if (!guide && ReadFailureOf(guide) == ReadFailure::kTooLarge) {
    RefuseLoad(QStringLiteral("The file is too large to open."), QString(), MessageIcon::None);
  } else if (!guide) {
    RefuseLoad(guide.Error(), kEditorTitle, MessageIcon::Exclamation);
  } else {
    load_refused_ = false;
    TextDisplay->SetLocked(false);
    ShowText(*guide);
  }
}

void QuarvelTestHelpEdit::RefuseLoad(const QString& message, const QString& title,
                                     MessageIcon icon) {
  // The text keeps what it held, but it is not the file's content: nothing typed into it could
  // be saved without replacing the refused file.
  load_refused_ = true;
  TextDisplay->SetLocked(true);
  dialogs_.MessageBox(message, title, MessageButtons::Ok, icon);
}

void QuarvelTestHelpEdit::ShowText(const QStringList& lines) {
  TextDisplay->setPlainText(lines.join(QLatin1Char('\n')));
  TextDisplay->document()->setModified(false);
}

bool QuarvelTestHelpEdit::Save() {
  if (load_refused_) {
    dialogs_.MessageBox(
        QStringLiteral("Nothing was saved: the file %1 could not be opened, so the text shown "
                       "here is not its content and saving it would replace the file.")
            .arg(FullPath(CurrentFile())),
        kEditorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
    return false;
  }
  if (!CharactersFitCodePage()) return false;
  const Result<void> written = WriteGuide(CurrentFile(), LinesOf(*TextDisplay->document()));
  if (!written) {
    dialogs_.MessageBox(written.Error(), kEditorTitle, MessageButtons::Ok,
                        MessageIcon::Exclamation);
    return false;
  }
  TextDisplay->document()->setModified(false);
  setWindowTitle(kEditorTitle + QStringLiteral(" ") + CurrentFile() + QStringLiteral(" - Saved ") +
                 HourMinuteAmPmText(dialogs_.CurrentTime()));
  return true;
}

bool QuarvelTestHelpEdit::CharactersFitCodePage() {
  const QString text = TextDisplay->document()->toRawText();
  // Paragraph marks are the editor's own line ends, written as CR LF.
  const OutsideCodePage found = FirstCharacterOutsideCodePage(
      text,
      QStringLiteral("%1%2").arg(QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)));
  if (!found.Found()) return true;
  QTextCursor cursor(TextDisplay->document());
  cursor.setPosition(static_cast<int>(found.position));
  cursor.setPosition(static_cast<int>(found.position + found.length), QTextCursor::KeepAnchor);
  TextDisplay->setTextCursor(cursor);
  dialogs_.MessageBox(
      QStringLiteral("Nothing was saved: the character %1 cannot be held by the file %2, which is "
                     "8-bit Windows-1252 text. The character is selected; replace it and save "
                     "again.")
          .arg(found.Describe(text), FullPath(CurrentFile())),
      kEditorTitle, MessageButtons::Ok, MessageIcon::Exclamation);
  return false;
}

void QuarvelTestHelpEdit::closeEvent(QCloseEvent* event) {
  if (HasUnsavedEdits()) {
    const int answer = dialogs_.MessageBox(
        QStringLiteral("The guide %1 has changes that are not saved.\n\nSave them before "
                       "closing? Yes saves them, No discards them, Cancel keeps the editor "
                       "open.")
            .arg(CurrentFile()),
        kEditorTitle, MessageButtons::YesNoCancel, MessageIcon::Exclamation);
    if (answer == kResultCancel || (answer == kResultYes && !Save())) {
      event->ignore();
      return;
    }
    // Discarded: should this window be shown again, its next activation reads the file.
    TextDisplay->document()->setModified(false);
  }
  QWidget::closeEvent(event);
}
