#include "core/text/MessageText.h"

QString ShortForMessage(const QString& value, qsizetype max_length) {
  if (value.size() <= max_length) return value;
  qsizetype kept = max_length;
  // Never half of a surrogate pair.
  if (kept > 0 && value.at(kept - 1).isHighSurrogate()) --kept;
  return value.left(kept) +
         QStringLiteral("\u2026 [cut: %1 characters in all]").arg(QString::number(value.size()));
}
