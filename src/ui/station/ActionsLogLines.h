#pragma once

#include <QFont>
#include <QHash>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

class QStyle;

// The lines of the actions log, drawn as the list draws any line but sized all alike: as high as
// one line and as wide as the widest line logged so far. The log grows for the whole run, and a
// list whose lines may differ in size measures and places every line again after each insert;
// with one size for all, an insert costs the same with ten lines in the log as with ten
// thousand, and the list still scrolls to the end of its widest line.
//
// Measuring a line lays its text out in full, and a load logs the same command lines again and
// again: the sizes of the lines measured lately are kept, for as long as the font and the style
// they were measured in stay.
class ActionsLogLines : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Takes a new line's measured width into the size of every line.
  void Widen(int width);
  // The log was emptied: the lines are as wide as the next one.
  void Reset();

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // How many measured lines are kept; past it the sizes kept are dropped and measured anew.
  static constexpr qsizetype kRememberedLines = 64;

  // What a line's measure depends on besides its text, for a plain line of text: the font, the
  // style, and the screen's resolution the font's points become pixels at.
  struct MeasureContext {
    QFont font;
    const QStyle* style = nullptr;
    int dpi = 0;
    qreal device_pixel_ratio = 1;
    bool operator==(const MeasureContext&) const = default;
  };

  QSize Measured(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  int widest_ = 0;
  mutable QHash<QString, QSize> measured_;
  mutable MeasureContext measured_in_;
};
