#pragma once

#include <QStyledItemDelegate>

// The lines of the actions log, drawn as the list draws any line but sized all alike: as high as
// one line and as wide as the widest line logged so far. The log grows for the whole run, and a
// list whose lines may differ in size measures and places every line again after each insert;
// with one size for all, an insert costs the same with ten lines in the log as with ten
// thousand, and the list still scrolls to the end of its widest line.
class ActionsLogLines : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Takes a new line's measured width into the size of every line.
  void Widen(int width);
  // The log was emptied: the lines are as wide as the next one.
  void Reset() { widest_ = 0; }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int widest_ = 0;
};
