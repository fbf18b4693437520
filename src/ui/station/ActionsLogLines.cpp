#include "ui/station/ActionsLogLines.h"

#include <algorithm>

void ActionsLogLines::Widen(int width) { widest_ = std::max(widest_, width); }

QSize ActionsLogLines::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The list asks for one line's size per layout (its lines are all alike): the measured height
  // of that line, and the widest width seen.
  const QSize measured = QStyledItemDelegate::sizeHint(option, index);
  return {std::max(widest_, measured.width()), measured.height()};
}
