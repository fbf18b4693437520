#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

class QAbstractItemView;
class QStyle;

// The lines of the actions log, drawn as the list draws any line but sized all alike: as high as
// one line and as wide as the widest line logged so far. The log grows for the whole run, and a
// list whose lines may differ in size measures and places every line again after each insert;
// with one size for all, an insert costs the same with ten lines in the log as with ten
// thousand, and the list still scrolls to the end of its widest line.
//
// Measuring a line lays its text out in full, and a load logs the same command lines again and
// again: the sizes of the lines measured lately are kept, for as long as the font and the style
// they were measured in stay. Painting would lay the shown lines out again on every paint (and a
// load moves every shown line down, so all are painted): the lines are drawn as the style draws
// a plain line of text (its background, selection and focus frame, the text in the line's colour
// at the same place), from their laid-out text kept for the lines shown lately. Drawing the text
// itself blends every glyph's pixels into the window: a line that is neither selected nor focused
// is drawn once into an image of its own (the part the log shows), on the log's background, and
// the image is what the following paints copy.
class ActionsLogLines : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // Takes a new line's measured width into the size of every line.
  void Widen(int width);
  // The log was emptied: the lines are as wide as the next one.
  void Reset();

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  // How many measured lines are kept; past it the sizes kept are dropped and measured anew.
  static constexpr qsizetype kRememberedLines = 64;
  // How many laid-out lines are kept for painting: more than a tall log shows at once; past it
  // they are dropped and laid out anew.
  static constexpr qsizetype kRememberedLayouts = 256;
  // How many drawn lines are kept: a few times what the log shows, as a load moves every shown
  // line down and logs the lines it logged before.
  static constexpr qsizetype kRememberedImages = 48;

  // What a line's measure depends on besides its text, for a plain line of text: the font, the
  // style, and the screen's resolution the font's points become pixels at.
  struct MeasureContext {
    QFont font;
    const QStyle* style = nullptr;
    int dpi = 0;
    qreal device_pixel_ratio = 1;
    bool operator==(const MeasureContext&) const = default;
  };

  static bool IsPlainLine(const QStyleOptionViewItem& line, const QModelIndex& index);
  static MeasureContext ContextOf(const QStyleOptionViewItem& line);
  QSize Measured(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  const QStaticText& LaidOut(const QStyleOptionViewItem& line) const;
  // The log's background under a line, when it is one solid colour.
  static std::optional<QColor> SolidBackground(const QStyleOptionViewItem& line,
                                               const QAbstractItemView& view);
  // Draws the line as the style does: its panel, then its text in its colour at its place.
  void DrawLine(QPainter* painter, const QStyleOptionViewItem& line) const;
  // The shown part of the line drawn on its background, kept for the lines shown lately.
  const QPixmap& Drawn(const QStyleOptionViewItem& line, const QRect& shown,
                       const QColor& background) const;

  int widest_ = 0;
  mutable QHash<QString, QSize> measured_;
  mutable MeasureContext measured_in_;
  mutable QHash<QString, QStaticText> laid_out_;
  mutable MeasureContext laid_out_in_;
  // What a drawn line is kept by besides the context: its text, size, state and colours.
  struct DrawnKey {
    QString text;
    QSize size;
    QRect shown;  // the part drawn, from the line's top left
    int state = 0;
    QRgb background = 0;
    qint64 palette = 0;
    bool operator==(const DrawnKey&) const = default;
  };
  friend size_t qHash(const DrawnKey& key, size_t seed) {
    return qHashMulti(seed, key.text, key.size.width(), key.size.height(), key.shown.x(),
                      key.shown.width(), key.state, key.background, key.palette);
  }
  mutable QHash<DrawnKey, QPixmap> drawn_;
  mutable MeasureContext drawn_in_;
};
