#include "core/text/MessageText.h"

QString ShortForMessage(const QString& value, qsizetype max_length) {
  if (value.size() <= max_length) return value;
  qsizetype kept = max_length;
  // Never half of a surrogate pair.
  if (kept > 0 && value.at(kept - 1).isHighSurrogate()) --kept;
  return value.left(kept) +
         QStringLiteral("\u2026 [cut: %1 characters in all]").arg(QString::number(value.size()));
}

QString ForTerminal(const QString& message) {
  QString shown;
  shown.reserve(message.size());
  for (const QChar c : message) {
    const char16_t code = c.unicode();
    const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
    if (control && code != u'\n' && code != u'\r' && code != u'\t') {
      shown += QStringLiteral("\\x%1").arg(static_cast<int>(code), 2, 16, QLatin1Char('0'));
    } else {
      shown += c;
    }
  }
  return shown;
}
