#pragma once

#include <QFont>

// The fixed-pitch font in which the guide is shown and edited: Courier 9.75 point, regular, or
// the nearest fixed-pitch font where Courier is not installed.
inline QFont GuideFont() {
  QFont font(QStringLiteral("Courier"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setPointSizeF(9.75);
  return font;
}
