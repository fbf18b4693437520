#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The station's 8-bit text: Windows-1252, with its five undefined bytes mapped to the C1 control
// characters of the same value, so that every byte reads and writes back unchanged.
QString DecodeCodePage(const QByteArray& bytes);

// The bytes of text in the code page, or nothing when a character cannot be held by it.
std::optional<QByteArray> EncodeCodePage(const QString& text);

// The first character of text that the code page cannot hold: where it stands, how many UTF-16
// units it takes (two for a character beyond the basic plane) and its code point.
struct OutsideCodePage {
  qsizetype position = -1;  // -1: the code page holds every character
  qsizetype length = 0;
  char32_t code = 0;

  bool Found() const { return position >= 0; }
  // The character itself.
  QString Text(const QString& text) const { return text.mid(position, length); }
  // The character and its code point for a message: "€" (U+20AC).
  QString Describe(const QString& text) const;
};

// Finds the first character of text that the code page cannot hold, surrogate pairs whole.
// Characters in `ignored` are passed over (the editor's own paragraph marks, say).
OutsideCodePage FirstCharacterOutsideCodePage(const QString& text, const QString& ignored = {});
