#include "ui/station/ActionsLogLines.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace {

// The palette's colours a line takes in its state, as the style picks them for item views.
QPalette::ColorGroup ColorGroupOf(QStyle::State state) {
  if (!(state & QStyle::State_Enabled)) return QPalette::Disabled;
  return (state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
}

}  // namespace

void ActionsLogLines::Widen(int width) { widest_ = std::max(widest_, width); }

void ActionsLogLines::Reset() {
  widest_ = 0;
  measured_.clear();
  laid_out_.clear();
}

QSize ActionsLogLines::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The list asks for one line's size per layout (its lines are all alike): the measured height
  // of that line, and the widest width seen.
  const QSize measured = Measured(option, index);
  return {std::max(widest_, measured.width()), measured.height()};
}

void ActionsLogLines::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem line = option;
  initStyleOption(&line, index);
  if (!IsPlainLine(line, index) || (line.state & QStyle::State_Editing)) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QWidget* view = line.widget;
  const QStyle* style = view ? view->style() : QApplication::style();
  const QPalette::ColorGroup group = ColorGroupOf(line.state);
  const bool selected = (line.state & QStyle::State_Selected) != 0;
  painter->save();
  painter->setClipRect(line.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &line, painter, view);

  painter->setPen(line.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  painter->setFont(line.font);
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const QStaticText& text = LaidOut(line);
  painter->drawStaticText(
      QStyle::alignedRect(line.direction, line.displayAlignment, text.size().toSize(),
                          line.rect.adjusted(margin, 0, -margin, 0))
          .topLeft(),
      text);

  if (line.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(line);
    // Where the style frames the focused line depends on its text: only that one line is measured.
    focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &line, view);
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor =
        line.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, view);
  }
  painter->restore();
}

bool ActionsLogLines::IsPlainLine(const QStyleOptionViewItem& line, const QModelIndex& index) {
  // Only a plain line of text, one row high, measures and draws the same wherever it stands.
  constexpr QStyleOptionViewItem::ViewItemFeatures kPlacedOrDecorated =
      QStyleOptionViewItem::WrapText | QStyleOptionViewItem::HasDecoration |
      QStyleOptionViewItem::HasCheckIndicator;
  return !(line.features & kPlacedOrDecorated) && !index.data(Qt::SizeHintRole).isValid();
}

ActionsLogLines::MeasureContext ActionsLogLines::ContextOf(const QStyleOptionViewItem& line) {
  const QWidget* view = line.widget;
  return {line.font, view ? view->style() : QApplication::style(), view ? view->logicalDpiY() : 0,
          view ? view->devicePixelRatioF() : 1};
}

const QStaticText& ActionsLogLines::LaidOut(const QStyleOptionViewItem& line) const {
  const MeasureContext context = ContextOf(line);
  if (context != laid_out_in_ || laid_out_.size() >= kRememberedLayouts) {
    laid_out_.clear();
    laid_out_in_ = context;
  }
  auto kept = laid_out_.find(line.text);
  if (kept == laid_out_.end()) {
    QStaticText text(line.text);
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), line.font);
    kept = laid_out_.insert(line.text, text);
  }
  return *kept;
}

QSize ActionsLogLines::Measured(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem line = option;
  initStyleOption(&line, index);
  if (!IsPlainLine(line, index)) return QStyledItemDelegate::sizeHint(option, index);
  const MeasureContext context = ContextOf(line);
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
