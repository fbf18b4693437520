#include "ui/toolkit/MultiLineTextBox.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <limits>

void MultiLineTextBox::SetLocked(bool locked) {
  locked_ = locked;
  setReadOnly(locked_ || held_);
}

void MultiLineTextBox::SetHeld(bool held) {
  held_ = held;
  setReadOnly(locked_ || held_);
}

int MultiLineTextBox::RoomLeft() const {
  if (max_length_ <= 0) return std::numeric_limits<int>::max();
  const QTextCursor cursor = textCursor();
  const int selected = cursor.selectionEnd() - cursor.selectionStart();
  return max_length_ - (static_cast<int>(toPlainText().size()) - selected);
}

void MultiLineTextBox::keyPressEvent(QKeyEvent* event) {
  const bool adds_text = !event->text().isEmpty() && event->text().at(0).isPrint();
  const bool adds_line = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!isReadOnly() && (adds_text || adds_line) && RoomLeft() < 1) return;
  QPlainTextEdit::keyPressEvent(event);
}

void MultiLineTextBox::insertFromMimeData(const QMimeData* source) {
  if (!source->hasText()) return;
  const int room = RoomLeft();
  if (room <= 0) return;
  insertPlainText(source->text().left(room));
}
