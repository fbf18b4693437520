#include "core/loading/NumberReading.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

bool IsSkipped(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text without the skipped characters, as ASCII; any other character becomes one that stops
// the number.
std::string Squeezed(const QString& text) {
  std::string squeezed;
  squeezed.reserve(static_cast<std::size_t>(text.size()));
  for (const QChar c : text) {
    if (IsSkipped(c)) continue;
    squeezed.push_back(c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '\x7f');
  }
  return squeezed;
}

std::size_t SkipDigits(const std::string& s, std::size_t at) {
  while (at < s.size() && IsDigit(s[at])) ++at;
  return at;
}

// Length of the leading number of s, or 0 when it has none.
std::size_t LeadingNumberLength(const std::string& s) {
  std::size_t at = 0;
  if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
  const std::size_t whole_start = at;
  at = SkipDigits(s, at);
  std::size_t digits = at - whole_start;
  if (at < s.size() && s[at] == '.') {
    const std::size_t fraction_start = ++at;
    at = SkipDigits(s, at);
    digits += at - fraction_start;
  }
  if (digits == 0) return 0;
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < s.size() && (s[exponent] == '+' || s[exponent] == '-')) ++exponent;
    const std::size_t exponent_end = SkipDigits(s, exponent);
    if (exponent_end > exponent) at = exponent_end;
  }
  return at;
}

// The "C" locale, so that "." is the decimal point whatever the process's locale says.
locale_t CLocale() {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return c_locale;
}

}  // namespace

double ReadLeadingNumber(const QString& text) {
  std::string squeezed = Squeezed(text);
  const std::size_t length = LeadingNumberLength(squeezed);
  if (length == 0) return 0.0;
  squeezed.resize(length);
  // strtod gives an infinity for a value too large and 0 for one too small, as wanted here.
  return strtod_l(squeezed.c_str(), nullptr, CLocale());
}

double RoundHalfToEven(double value) {
  if (!std::isfinite(value)) return value;
  const double below = std::floor(value);
  const double fraction = value - below;
  if (fraction < 0.5) return below;
  if (fraction > 0.5) return below + 1.0;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

std::optional<std::int16_t> ToDriverInteger(double value) {
  const double rounded = RoundHalfToEven(value);
  if (!(rounded >= std::numeric_limits<std::int16_t>::min() &&
        rounded <= std::numeric_limits<std::int16_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(rounded);
}
