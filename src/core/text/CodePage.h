#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The station's 8-bit text: Windows-1252, with its five undefined bytes mapped to the C1 control
// characters of the same value, so that every byte reads and writes back unchanged.
QString DecodeCodePage(const QByteArray& bytes);

// The bytes of text in the code page, or nothing when a character cannot be held by it.
std::optional<QByteArray> EncodeCodePage(const QString& text);

// The first character of text that the code page cannot hold, or a null QChar.
QChar FirstCharacterOutsideCodePage(const QString& text);
