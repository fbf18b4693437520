#include "ui/toolkit/Clickable.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <limits>
#include <memory>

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
  // QLineEdit cuts any text to its own maximum length, 32767 by default.
  QLineEdit::setMaxLength(std::numeric_limits<int>::max());
  setAcceptDrops(false);
  setDragEnabled(false);
}

int TextBox::RoomLeft() const {
  if (max_length_ <= 0) return std::numeric_limits<int>::max();
  return max_length_ - static_cast<int>(text().size() - selectedText().size());
}

void TextBox::keyPressEvent(QKeyEvent* event) {
  if (!isReadOnly() && event->matches(QKeySequence::Paste)) {
    PasteWithinLimit();
    return;
  }
  const bool adds_text = !event->text().isEmpty() && event->text().at(0).isPrint();
  if (!isReadOnly() && adds_text && RoomLeft() < event->text().size()) return;
  QLineEdit::keyPressEvent(event);
}

void TextBox::PasteWithinLimit() {
  const int room = RoomLeft();
  if (room > 0) insert(QGuiApplication::clipboard()->text().left(room));
}

void TextBox::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's own Paste would ignore the limit: it is replaced by one that keeps it.
  std::unique_ptr<QMenu> menu(createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->objectName() != QLatin1String("edit-paste")) continue;
    action->disconnect();
    connect(action, &QAction::triggered, this, &TextBox::PasteWithinLimit);
  }
  menu->exec(event->globalPos());
}

void TextBox::mouseReleaseEvent(QMouseEvent* event) {
  // A middle click would paste the X11 selection past the limit.
  if (event->button() == Qt::MiddleButton && max_length_ > 0) return;
  QLineEdit::mouseReleaseEvent(event);
  if (IsClickInside(this, event)) emit clicked();
}
