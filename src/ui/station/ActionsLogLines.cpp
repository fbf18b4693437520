#include "ui/station/ActionsLogLines.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

void ActionsLogLines::Widen(int width) { widest_ = std::max(widest_, width); }

void ActionsLogLines::Reset() {
  widest_ = 0;
  measured_.clear();
}

QSize ActionsLogLines::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The list asks for one line's size per layout (its lines are all alike): the measured height
  // of that line, and the widest width seen.
  const QSize measured = Measured(option, index);
  return {std::max(widest_, measured.width()), measured.height()};
}

QSize ActionsLogLines::Measured(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem line = option;
  initStyleOption(&line, index);
  // Only a plain line of text, one row high, measures the same wherever it stands.
  constexpr QStyleOptionViewItem::ViewItemFeatures kPlacedOrDecorated =
      QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDecoration |
      QStyleOptionViewItem::HasCheckIndicator;
  if ((line.features & kPlacedOrDecorated) || index.data(Qt::SizeHintRole).isValid()) {
    return QStyledItemDelegate::sizeHint(option, index);
  }
  const QWidget* view = line.widget;
  const MeasureContext context{line.font, view ? view->style() : QApplication::style(),
                               view ? view->logicalDpiY() : 0,
                               view ? view->devicePixelRatioF() : 1};
  if (context != measured_in_ || measured_.size() >= kRememberedLines) {
    measured_.clear();
    measured_in_ = context;
  }
  const auto kept = measured_.constFind(line.text);
  if (kept != measured_.cend()) return *kept;
  const QSize size = QStyledItemDelegate::sizeHint(option, index);
  measured_.insert(line.text, size);
  return size;
}
