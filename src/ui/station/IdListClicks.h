#pragma once

#include <QObject>

class SortedListBox;

// Turns what the user does to the test list into one Clicked per choice, as an operator expects of
// a list of tests: a mouse click on an item (also on the item already selected, which shows that
// test anew), a selection dragged to another item, and a selection moved with the keyboard
// (arrows, Page Up/Down, Home/End, typing the first letters of an ID). A double-click counts once.
// Selection changes made by the program (the list being rebuilt, the shown test selected again)
// are not the user's and raise nothing.
class IdListClicks : public QObject {
  Q_OBJECT
 public:
  explicit IdListClicks(SortedListBox* list);

 signals:
  void Clicked();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int SelectedRow() const;
  int RowAt(const QEvent* mouse_event) const;
  void OnSelectionChanged();
  void OnRelease(const QEvent* event);

  SortedListBox* list_;
  bool keyboard_ = false;  // the user is working the list with the keyboard
  bool mouse_down_ = false;
  int selected_at_press_ = -1;
  int pressed_row_ = -1;  // -1 also for the second press of a double-click
};
