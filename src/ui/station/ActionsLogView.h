#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QPersistentModelIndex>
#include <QSize>
#include <QString>

class ActionsLogLines;
class ActionsLogModel;

// The actions log: a list box of one-line texts, newest at the top, that grows for the whole run.
// A stock list places every line anew after each insert, line by line, and a Load Test in a log of
// ten thousand lines spent most of its time there. Here every line has one size (one line high,
// as wide as the widest line logged), so a line's place is its row times that height: an insert,
// a paint and a click cost the same at any length of the log. Otherwise it draws, scrolls and
// answers keys and the mouse as a list box does: one line selected at a time, scrolled a line at
// a time (or a pixel, where the style scrolls so), each line as wide as the log at least.
class ActionsLogView : public QAbstractItemView {
  Q_OBJECT

 public:
  explicit ActionsLogView(QWidget* parent = nullptr);

  // Writes a line at the top of the log.
  void Prepend(const QString& line);
  // Empties the log.
  void Clear();
  int count() const;
  const QString& Line(int row) const;

  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  QModelIndex indexAt(const QPoint& point) const override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void updateGeometries() override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
  void scrollContentsBy(int dx, int dy) override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  QSize viewportSizeHint() const override;

 private:
  bool ScrollsByLine() const;
  // How many whole lines the log shows at once (one at least).
  int LinesShown() const;
  // The row at a height in the log's contents, which may lie outside the rows there are.
  int RowAt(int contents_y) const;
  // Every line's width on screen: the widest line's, or the log's own where that is wider.
  int ShownWidth() const;
  // Takes the lines' one size from the top line, in the log's present font and style.
  void MeasureLines();
  void SetScrollRanges();
  // Tells a screen reader of a change to a line.
  void TellLine(QAccessible::Event change, const QModelIndex& line);

  ActionsLogModel* lines_;
  ActionsLogLines* drawing_;
  QSize line_size_;                // every line's
  QPersistentModelIndex hovered_;  // the line under the pointer
};
