#pragma once

#include <QRect>
#include <QScrollBar>
#include <optional>

// The actions log's scroll bar, drawn again only when a change of its range changes what it
// shows. Every line logged widens the range, and a scroll bar is otherwise drawn in full (groove,
// arrows and handle, with the style's gradients) after each: a fifth of a Load Test's work on the
// window's thread. Once the log is a few pages long the handle is at its least length, and at the
// top, where the newest lines are; a new line then changes nothing the bar shows.
class ActionsLogScrollBar : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  void sliderChange(SliderChange change) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // What the bar shows that its range decides: where its handle is, and whether each arrow still
  // scrolls.
  struct Look {
    QRect handle;
    bool at_minimum = false;
    bool at_maximum = false;
    bool operator==(const Look&) const = default;
  };
  Look CurrentLook() const;

  std::optional<Look> painted_;  // as the bar was last drawn
};
