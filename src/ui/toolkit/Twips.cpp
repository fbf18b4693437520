#include "ui/toolkit/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

double LogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

}  // namespace

int TwipsToPixels(int twips) {
  return static_cast<int>(std::lround(twips * LogicalDpi() / 1440.0));
}

void PlaceInTwips(QWidget* control, int left, int top, int width, int height) {
  control->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                       TwipsToPixels(height));
}

void SizeClientInTwips(QWidget* window, int width, int height) {
  window->resize(TwipsToPixels(width), TwipsToPixels(height));
}
