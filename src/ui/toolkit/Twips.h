#pragma once

#include <QRect>

class QWidget;

// Twips are 1/1440 inch: pixels = twips x logical DPI / 1440 (15 twips a pixel at 96 DPI).
int TwipsToPixels(int twips);

// Places a control by its left, top, width and height in twips within its window's client area.
void PlaceInTwips(QWidget* control, int left, int top, int width, int height);

// Sets a window's client area, in twips.
void SizeClientInTwips(QWidget* window, int width, int height);
