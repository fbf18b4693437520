/*
 * Shows the log's lines with one size for all, the size the drawing gives for the top line, which
 * each inserted line widens; every place follows from row times that height. An insert widens the
 * size, then updateGeometries measures and sets the scroll ranges before the base view lays out.
 * The vertical range counts lines or pixels as the scroll mode says, and verticalOffset, scrollTo
 * and scrollContentsBy convert between the two. A paint walks only the rows its rectangle covers,
 * and changes of focus and selection are told to screen readers by row.
 */
#include "ui/station/ActionsLogView.h"

#include <QEvent>
#include <QHoverEvent>
#include <QItemSelection>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <algorithm>

#include "ui/station/ActionsLogAccessible.h"
#include "ui/station/ActionsLogLines.h"
#include "ui/station/ActionsLogModel.h"
#include "ui/station/ActionsLogScrollBar.h"

ActionsLogView::ActionsLogView(QWidget* parent)
    : QAbstractItemView(parent),
      lines_(new ActionsLogModel(this)),
      drawing_(new ActionsLogLines(this)) {
  setModel(lines_);
  setItemDelegate(drawing_);
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setVerticalScrollBar(new ActionsLogScrollBar(Qt::Vertical, this));
  // The base view lays nothing out again once lines are gone: the ranges follow here.
  connect(lines_, &QAbstractItemModel::rowsRemoved, this, [this] {
    // On an emptied log this measures no size, so both ranges drop to zero.
    updateGeometries();
    viewport()->update();
  });
  ActionsLogAccessible::Install();
}

void ActionsLogView::Prepend(const QString& line) { lines_->Prepend(line); }

void ActionsLogView::Clear() {
  lines_->Clear();
  // Reset after the rows are gone, so the next line logged sets the width anew instead of keeping
  // the widest of the emptied log.
  drawing_->Reset();
}

int ActionsLogView::count() const { return lines_->rowCount(); }

const QString& ActionsLogView::Line(int row) const { return lines_->Line(row); }

bool ActionsLogView::ScrollsByLine() const { return verticalScrollMode() == ScrollPerItem; }

int ActionsLogView::LinesShown() const {
  return line_size_.height() > 0 ? std::max(1, viewport()->height() / line_size_.height()) : 1;
}

int ActionsLogView::RowAt(int contents_y) const {
  // Above the contents, or with no measured size, there is no row; below the last line it gives a
  // row past the end, which indexAt rejects and setSelection and paintEvent clamp.
  if (contents_y < 0 || line_size_.height() <= 0) return -1;
  return contents_y / line_size_.height();
}

int ActionsLogView::ShownWidth() const { return std::max(line_size_.width(), viewport()->width()); }

void ActionsLogView::MeasureLines() {
  if (count() == 0) {
    // An empty size makes every height test that follows treat the log as empty.
    line_size_ = QSize();
    return;
  }
  // The lines' measures are kept by the drawing, and all lines take the one size it gives.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  line_size_ = drawing_->sizeHint(option, lines_->index(0));
}

void ActionsLogView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  // Only the new lines are measured: the others are no wider than the widest one kept.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  for (int row = start; row <= end; ++row) {
    // Each new line's measure widens the one size of every line, so a Prepend costs one measure
    // whatever the log's length.
    drawing_->Widen(drawing_->sizeHint(option, lines_->index(row)).width());
  }
  // Then the one size is read back from the top line and the ranges are set from it.
  updateGeometries();
  viewport()->update();
}

void ActionsLogView::updateGeometries() {
  // Measured first, because the ranges and the base view's layout both read line_size_.
  MeasureLines();
  SetScrollRanges();
  QAbstractItemView::updateGeometries();
}

void ActionsLogView::SetScrollRanges() {
  const int height = line_size_.height();
  QScrollBar* vertical = verticalScrollBar();
  QScrollBar* horizontal = horizontalScrollBar();
  if (height <= 0) {
    vertical->setRange(0, 0);
    horizontal->setRange(0, 0);
    return;
  }
  if (ScrollsByLine()) {
    // Per line, the value counts lines: 100 lines with 4 shown scroll from 0 to 96, a page being 4
    // lines.
    const int page = LinesShown();
    vertical->setSingleStep(1);
    vertical->setPageStep(page);
    vertical->setRange(0, std::max(0, count() - page));
  } else {
    vertical->setSingleStep(height);
    vertical->setPageStep(viewport()->height());
    vertical->setRange(0, std::max(0, count() * height - viewport()->height()));
  }
  // The horizontal bar always counts pixels, a line's height per step, up to the end of the widest
  // line.
  horizontal->setSingleStep(height);
  horizontal->setPageStep(viewport()->width());
  horizontal->setRange(0, std::max(0, line_size_.width() - viewport()->width()));
}

QSize ActionsLogView::viewportSizeHint() const {
  // The room the contents need to show whole: the widest line across, every line down.
  return {line_size_.width(), count() * line_size_.height()};
}

int ActionsLogView::horizontalOffset() const {
  const QScrollBar* bar = horizontalScrollBar();
  // Right to left, the bar's value runs from the right end, so the offset is counted back from the
  // maximum.
  return isRightToLeft() ? bar->maximum() - bar->value() : bar->value();
}

int ActionsLogView::verticalOffset() const {
  const int value = verticalScrollBar()->value();
  return ScrollsByLine() ? value * line_size_.height() : value;
}

bool ActionsLogView::isIndexHidden(const QModelIndex& /*index*/) const { return false; }

QRect ActionsLogView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != lines_ || index.row() >= count()) return {};
  const int height = line_size_.height();
  // Each line spans the shown width, so a click beside a short line still lands on it.
  return {-horizontalOffset(), index.row() * height - verticalOffset(), ShownWidth(), height};
}

QModelIndex ActionsLogView::indexAt(const QPoint& point) const {
  const int row = RowAt(point.y() + verticalOffset());
  const int x = point.x() + horizontalOffset();
  // A point left of the contents, past the shown width, or off the rows there are hits no line.
  if (row < 0 || row >= count() || x < 0 || x >= ShownWidth()) return {};
  return lines_->index(row);
}

void ActionsLogView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const int height = line_size_.height();
  if (!index.isValid() || index.model() != lines_ || height <= 0) return;
  const int top = index.row() * height;  // in the log's contents
  const int shown = viewport()->height();
  const int offset = verticalOffset();
  int wanted = offset;
  switch (hint) {
    case EnsureVisible:
      // Only a line partly or wholly out of view moves the view: one above goes to the top, one
      // below has its bottom meet the viewport's.
      if (top < offset) {
        wanted = top;
      } else if (top + height > offset + shown) {
        wanted = top + height - shown;
      }
      break;
    case PositionAtTop:
      wanted = top;
      break;
    case PositionAtBottom:
      wanted = top + height - shown;
      break;
    case PositionAtCenter:
      wanted = top - (shown - height) / 2;
      break;
  }
  // A hint that keeps the present offset scrolls nothing.
  if (wanted == offset) return;
  // Scrolled by lines, the first line shown is the one that brings the whole line into view.
  verticalScrollBar()->setValue(ScrollsByLine() ? (std::max(0, wanted) + height - 1) / height
                                                : wanted);
}

void ActionsLogView::scrollContentsBy(int dx, int dy) {
  // Per line, the bar's change is in lines, while the base view moves pixels, so it gets lines
  // times the height.
  QAbstractItemView::scrollContentsBy(dx, ScrollsByLine() ? dy * line_size_.height() : dy);
}

QModelIndex ActionsLogView::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/) {
  const int rows = count();
  // An empty log has no line to move to; with no current line any key goes to the top, the newest
  // line.
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  if (!current.isValid()) return lines_->index(0);
  // A page moves one line less than the log shows, so a line of the last page stays in view; with
  // one line shown it still moves one.
  const int page = std::max(1, LinesShown() - 1);
  int row = current.row();
  switch (action) {
    case MoveUp:
    case MovePrevious:
      --row;
      break;
    case MoveDown:
    case MoveNext:
      ++row;
      break;
    case MovePageUp:
      row -= page;
      break;
    case MovePageDown:
      row += page;
      break;
    case MoveHome:
      row = 0;
      break;
    case MoveEnd:
      row = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;  // one column: nothing beside a line
  }
  // A move past either end stops at the first or last line.
  return lines_->index(std::clamp(row, 0, rows - 1));
}

void ActionsLogView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  QItemSelectionModel* selections = selectionModel();
  if (selections == nullptr) return;
  const int offset = verticalOffset();
  const int first = std::max(0, RowAt(rect.top() + offset));
  const int last = std::min(count() - 1, RowAt(rect.bottom() + offset));
  QItemSelection lines;
  // A rectangle wholly above or below the lines selects none (a click under the last line).
  if (rect.bottom() + offset >= 0 && first <= last) {
    lines.select(lines_->index(first), lines_->index(last));
  }
  // An empty selection is still passed on, so a command that clears drops the line selected
  // before.
  selections->select(lines, command);
}

QRegion ActionsLogView::visualRegionForSelection(const QItemSelection& selection) const {
  QRegion region;
  const QRect shown = viewport()->rect();
  for (const QItemSelectionRange& range : selection) {
    // Invalid ranges and those of another model are skipped; a range's rows run from its top
    // line's rectangle to its bottom line's, cut to the viewport.
    if (!range.isValid() || range.model() != lines_) continue;
    const QRect top = visualRect(lines_->index(range.top()));
    const QRect bottom = visualRect(lines_->index(range.bottom()));
    region += (top | bottom) & shown;
  }
  return region;
}

void ActionsLogView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // Focus is told only while the log has focus, before the base view takes the change.
  if (hasFocus()) TellLine(QAccessible::Focus, current);
  QAbstractItemView::currentChanged(current, previous);
}

void ActionsLogView::selectionChanged(const QItemSelection& selected,
                                      const QItemSelection& deselected) {
  // One line at a time is selected: the line taken into the selection, and the one left.
  TellLine(QAccessible::SelectionAdd, selected.indexes().value(0));
  // An empty side gives an invalid index, which TellLine ignores.
  TellLine(QAccessible::SelectionRemove, deselected.indexes().value(0));
  QAbstractItemView::selectionChanged(selected, deselected);
}

void ActionsLogView::TellLine(QAccessible::Event change, const QModelIndex& line) {
  // Nothing is sent while no screen reader listens; the line's row is the child the event names.
  if (!QAccessible::isActive() || !line.isValid()) return;
  QAccessibleEvent event(this, change);
  event.setChild(line.row());
  QAccessible::updateAccessibility(&event);
}

bool ActionsLogView::viewportEvent(QEvent* event) {
  switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
      // Kept as a persistent index, so it follows its line as new lines are prepended above it.
      hovered_ = indexAt(static_cast<QHoverEvent*>(event)->position().toPoint());
      break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
      hovered_ = QPersistentModelIndex();
      break;
    default:
      break;
  }
  return QAbstractItemView::viewportEvent(event);
}

void ActionsLogView::paintEvent(QPaintEvent* event) {
  const int height = line_size_.height();
  // Nothing to draw in an empty or unmeasured log.
  if (count() == 0 || height <= 0) return;
  QPainter painter(viewport());
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QStyle::State state = option.state;
  const QModelIndex current = currentIndex();
  // The focus frame goes only to the current line, and only while the log or its viewport has
  // focus.
  const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
  const QItemSelectionModel* selections = selectionModel();
  // Only the rows the paint covers.
  const int offset = verticalOffset();
  const int first = std::max(0, RowAt(event->rect().top() + offset));
  const int last = std::min(count() - 1, RowAt(event->rect().bottom() + offset));
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = lines_->index(row);
    option.rect = visualRect(index);
    // Each row starts from the view's own state, so one line's selection or focus does not carry
    // to the next.
    option.state = state;
    if (selections != nullptr && selections->isSelected(index)) {
      option.state |= QStyle::State_Selected;
    }
    // An enabled log draws every line in the active colours, even while its window is not active.
    if (state & QStyle::State_Enabled) option.palette.setCurrentColorGroup(QPalette::Normal);
    if (focus && index == current) {
      option.state |= QStyle::State_HasFocus;
      if (this->state() == EditingState) option.state |= QStyle::State_Editing;
    }
    // Hover is set or cleared on every row, from the kept index.
    option.state.setFlag(QStyle::State_MouseOver, index == hovered_);
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}
