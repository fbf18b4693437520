#pragma once

#include <QString>

class QCheckBox;
class TextBox;

// One interface column of the main window: its selection box, board-index box and
// primary-address box. Slots are numbered 1 to 3 from left to right.
struct InterfaceSlot {
  int number = 0;
  QCheckBox* selection = nullptr;
  TextBox* board_index = nullptr;
  TextBox* primary_address = nullptr;
};

// Whether a slot box's text reads whole as a decimal number: digit strings pass; an empty text,
// blanks alone or any other single character fail. A sign, a decimal point or an exponent, which
// only a hand-edited settings file can bring, pass too, as the number reading of Load Test takes
// them.
bool IsNumeric(const QString& text);
