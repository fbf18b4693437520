#include "ui/station/IdListClicks.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>

#include "ui/toolkit/SortedListBox.h"

IdListClicks::IdListClicks(SortedListBox* list) : QObject(list), list_(list) {
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &IdListClicks::OnSelectionChanged);
}

int IdListClicks::SelectedRow() const { return list_->SelectedRow(); }

int IdListClicks::RowAt(const QEvent* mouse_event) const {
  const auto* mouse = static_cast<const QMouseEvent*>(mouse_event);
  return list_->indexAt(mouse->position().toPoint()).row();
}

bool IdListClicks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == list_) {
    if (event->type() == QEvent::KeyPress) keyboard_ = true;
    if (event->type() == QEvent::FocusOut) keyboard_ = false;
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      keyboard_ = false;
      mouse_down_ = true;
      selected_at_press_ = SelectedRow();
      pressed_row_ = RowAt(event);
      break;
    case QEvent::MouseButtonDblClick:
      keyboard_ = false;
      mouse_down_ = true;
      selected_at_press_ = SelectedRow();
      pressed_row_ = -1;
      break;
    case QEvent::MouseButtonRelease:
      OnRelease(event);
      break;
    default:
      break;
  }
  return false;
}

void IdListClicks::OnRelease(const QEvent* event) {
  if (!mouse_down_) return;
  mouse_down_ = false;
  // The list has made its choice by now: the release itself never changes a single selection.
  const int selected = SelectedRow();
  if (selected < 0) return;
  const bool clicked_selected_item =
      pressed_row_ >= 0 && RowAt(event) == pressed_row_ && selected == pressed_row_;
  if (selected != selected_at_press_ || clicked_selected_item) emit Clicked();
}

void IdListClicks::OnSelectionChanged() {
  // Mouse choices are raised once, when the button is let go.
  if (keyboard_ && !mouse_down_ && !list_->ProgramIsSelecting() && SelectedRow() >= 0) {
    emit Clicked();
  }
}
