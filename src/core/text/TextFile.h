#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Splits 8-bit text into lines. A line ends at CR, at CR LF or at the end of the text; a line end
// at the very end yields no extra empty line, and an empty text has no line at all.
QStringList SplitLines(const QByteArray& bytes);

// Joins lines, each followed by CR LF, and encodes them in the code page; nothing when a character
// cannot be held by the code page (see FirstCharacterOutsideCodePage).
std::optional<QByteArray> JoinLinesCrLf(const QStringList& lines);

// Reading and writing whole text files of the station. Every failure carries a message that names
// the file (with its full path) and what went wrong.
struct FileReadResult {
  bool ok = false;
  QByteArray bytes;
  QString error;
};

FileReadResult ReadWholeFile(const QString& path);

// Writes the file whole through a temporary file beside it, renamed over the old one only once
// everything is written: a failure leaves the old file as it was. Returns the error, or empty.
QString WriteWholeFile(const QString& path, const QByteArray& bytes);

// The file's full path, for messages.
QString FullPath(const QString& path);
