#include "ui/station/ActionsLogLines.h"

#include <QAbstractItemView>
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
  drawn_.clear();
}

QSize ActionsLogLines::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The log asks for one line's size (its lines are all alike): the measured height of that
  // line, and the widest width seen.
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
  constexpr QStyle::State kMarked = QStyle::State_Selected | QStyle::State_HasFocus;
  const auto* view = qobject_cast<const QAbstractItemView*>(line.widget);
  const std::optional<QColor> background = view ? SolidBackground(line, *view) : std::nullopt;
  if (!(line.state & kMarked) && background) {
    // Only the part of the line the log shows: every line is as wide as the widest one logged.
    const QRect shown = line.rect & view->viewport()->rect();
    if (!shown.isEmpty()) painter->drawPixmap(shown.topLeft(), Drawn(line, shown, *background));
    return;
  }
  painter->save();
  painter->setClipRect(line.rect);
  DrawLine(painter, line);
  painter->restore();
}

void ActionsLogLines::DrawLine(QPainter* painter, const QStyleOptionViewItem& line) const {
  const QWidget* view = line.widget;
  const QStyle* style = view ? view->style() : QApplication::style();
  const QPalette::ColorGroup group = ColorGroupOf(line.state);
  const bool selected = (line.state & QStyle::State_Selected) != 0;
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
}

std::optional<QColor> ActionsLogLines::SolidBackground(const QStyleOptionViewItem& line,
                                                       const QAbstractItemView& view) {
  // A line's own background, or alternating rows, is drawn by its panel over the log's; the
  // log's own is its viewport's, filled with the viewport's background colour, or with the colour
  // the log's style sheet gives it, which sets that colour too.
  if (line.backgroundBrush.style() != Qt::NoBrush ||
      (line.features & QStyleOptionViewItem::Alternate)) {
    return std::nullopt;
  }
  const QWidget* viewport = view.viewport();
  const QBrush& brush = viewport->palette().brush(viewport->backgroundRole());
  if (brush.style() != Qt::SolidPattern || !brush.isOpaque()) return std::nullopt;
  return brush.color();
}

const QPixmap& ActionsLogLines::Drawn(const QStyleOptionViewItem& line, const QRect& shown,
                                      const QColor& background) const {
  const MeasureContext context = ContextOf(line);
  if (context != drawn_in_ || drawn_.size() >= kRememberedImages) {
    drawn_.clear();
    drawn_in_ = context;
  }
  const QPoint from = shown.topLeft() - line.rect.topLeft();
  const DrawnKey key{line.text,
                     line.rect.size(),
                     QRect(from, shown.size()),
                     static_cast<int>(line.state),
                     background.rgba(),
                     line.palette.cacheKey()};
  auto kept = drawn_.find(key);
  if (kept == drawn_.end()) {
    QPixmap image(shown.size() * context.device_pixel_ratio);
    image.setDevicePixelRatio(context.device_pixel_ratio);
    image.fill(background);
    QPainter painter(&image);
    painter.translate(-from);
    QStyleOptionViewItem at_origin = line;
    at_origin.rect.moveTopLeft(QPoint(0, 0));
    DrawLine(&painter, at_origin);
    painter.end();
    kept = drawn_.insert(key, image);
  }
  return *kept;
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
