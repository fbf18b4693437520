#include "ui/station/InterfaceSlot.h"

#include <cmath>

bool IsNumeric(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok && std::isfinite(value);
}
