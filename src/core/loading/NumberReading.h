#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// The leading number of a slot box's text: blanks, tabs and line feeds anywhere are skipped, then
// an optional sign, digits with "." as the decimal point whatever the regional settings, and an
// optional exponent are read up to the first character that cannot continue the number. A text
// with no leading number reads as 0; one too large for a double reads as an infinity.
double ReadLeadingNumber(const QString& text);

// The value rounded to the nearest integer, a half to the even neighbour (0.5 gives 0, 1.5 and 2.5
// give 2).
double RoundHalfToEven(double value);

// The rounded value as the driver takes it, or nothing when it lies outside -32768..32767.
std::optional<std::int16_t> ToDriverInteger(double value);
