#include "ui/station/ActionsLogScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

void ActionsLogScrollBar::sliderChange(SliderChange change) {
  // The list sets the range and the steps after each layout. A change of value or orientation is
  // drawn as always; a state the range does not decide (hover, focus, a new style or size)
  // repaints through its own events.
  const bool range_or_steps = change == SliderRangeChange || change == SliderStepsChange;
  if (range_or_steps && painted_ == CurrentLook()) return;
  QScrollBar::sliderChange(change);
}

void ActionsLogScrollBar::paintEvent(QPaintEvent* event) {
  QScrollBar::paintEvent(event);
  painted_ = CurrentLook();
}

ActionsLogScrollBar::Look ActionsLogScrollBar::CurrentLook() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
          value() <= minimum(), value() >= maximum()};
}
