#include "app/Clickable.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <limits>

namespace {

bool IsClickInside(const QWidget* widget, const QMouseEvent* event) {
  return event->button() == Qt::LeftButton && widget->rect().contains(event->position().toPoint());
}

}  // namespace

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (IsClickInside(this, event)) emit clicked();
}

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) {
  setAcceptDrops(false);
  setDragEnabled(false);
}

int TextBox::RoomLeft() const {
  if (max_length_ <= 0) return std::numeric_limits<int>::max();
  return max_length_ - static_cast<int>(text().size() - selectedText().size());
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
    const int room = RoomLeft();
    if (room > 0) insert(QGuiApplication::clipboard()->text().left(room));
    return;
  }
  const bool adds_text = !event->text().isEmpty() && event->text().at(0).isPrint();
  if (!isReadOnly() && adds_text && RoomLeft() < event->text().size()) return;
  QLineEdit::keyPressEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  QLineEdit::mouseReleaseEvent(event);
  if (IsClickInside(this, event)) emit clicked();
}
