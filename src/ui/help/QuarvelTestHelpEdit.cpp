#include "ui/help/QuarvelTestHelpEdit.h"

#include <QCloseEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "ui/help/HelpFonts.h"
#include "ui/toolkit/Twips.h"
#include "ui/toolkit/WindowKeys.h"

namespace {

constexpr int kClientWidth = 10620;
constexpr int kClientHeight = 5160;

}  // namespace

QuarvelTestHelpEdit::QuarvelTestHelpEdit(Dialogs& dialogs, StationFolder station, QWidget* parent)
    : QWidget(parent, Qt::Window), guide_(dialogs, std::move(station)) {
  setObjectName(QStringLiteral("QuarvelTestHelpEdit"));
  setWindowTitle(guide_.Title());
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
  return guide_.HasUnsavedEdits(TextDisplay->document()->isModified());
}

bool QuarvelTestHelpEdit::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (activation_.Activates(event)) LoadGuide();
  return handled;
}

void QuarvelTestHelpEdit::LoadGuide() {
  const GuideEditing::Loaded loaded = guide_.Load(TextDisplay->document()->isModified());
  lblCurrentFile->setText(guide_.FileName());
  setWindowTitle(guide_.Title());
  TextDisplay->SetLocked(guide_.Refused());
  if (loaded.lines) ShowText(*loaded.lines);
  guide_.Report(loaded);
}

void QuarvelTestHelpEdit::ShowText(const QStringList& lines) {
  TextDisplay->setPlainText(lines.join(QLatin1Char('\n')));
  TextDisplay->document()->setModified(false);
}

bool QuarvelTestHelpEdit::Save() {
  // The raw text keeps every character as typed (toPlainText would turn a no-break space, byte
  // 0xA0 of the guide, into a blank).
  const GuideEditing::Saved saved = guide_.Save(TextDisplay->document()->toRawText());
  if (saved.character.Found()) Select(saved.character);
  guide_.Report(saved);
  if (!saved) return false;
  TextDisplay->document()->setModified(false);
  setWindowTitle(guide_.Title());
  return true;
}

void QuarvelTestHelpEdit::Select(const OutsideCodePage& character) {
  QTextCursor cursor(TextDisplay->document());
  cursor.setPosition(static_cast<int>(character.position));
  cursor.setPosition(static_cast<int>(character.position + character.length),
                     QTextCursor::KeepAnchor);
  TextDisplay->setTextCursor(cursor);
}

void QuarvelTestHelpEdit::closeEvent(QCloseEvent* event) {
  switch (guide_.Close(TextDisplay->document()->isModified())) {
    case GuideEditing::Closing::kClose:
      break;
    case GuideEditing::Closing::kSaveFirst:
      if (Save()) break;
      event->ignore();
      return;
    case GuideEditing::Closing::kDiscard:
      // Should this window be shown again, its next activation reads the file.
      TextDisplay->document()->setModified(false);
      break;
    case GuideEditing::Closing::kStayOpen:
      event->ignore();
      return;
  }
  QWidget::closeEvent(event);
}
