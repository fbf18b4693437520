#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/common/Result.h"

// Splits 8-bit text into lines. A line ends at CR, at CR LF or at the end of the text; a line end
// at the very end yields no extra empty line, and an empty text has no line at all.
QStringList SplitLines(const QByteArray& bytes);

// Joins lines, each followed by CR LF, and encodes them in the code page; nothing when a character
// cannot be held by the code page (see FirstCharacterOutsideCodePage).
std::optional<QByteArray> JoinLinesCrLf(const QStringList& lines);

// The most the station reads of a file that names no limit of its own: far more than any of its
// small text files holds, far less than could hurt the station.
inline constexpr qint64 kDefaultReadLimit = qint64{64} * 1024;

// Reading and writing whole text files of the station. Every failure carries a message that names
// the file (with its full path) and what went wrong.
// The kinds of a failed read, as Result::Kind() gives them.
enum class ReadFailure { kMissing, kNotRegular, kTooLarge, kUnreadable };
// Empty for a read that succeeded or a failure of another kind.
template <typename T>
std::optional<ReadFailure> ReadFailureOf(const Result<T>& read) {
  return read.Kind().template As<ReadFailure>();
}

// Reads a regular file (links followed) of at most max_bytes. A folder, a FIFO, a device or a
// socket is refused before anything is read, and the open never waits on a FIFO's writer; a file
// larger than max_bytes is refused after reading at most max_bytes + 1 bytes of it.
Result<QByteArray> ReadWholeFile(const QString& path, qint64 max_bytes = kDefaultReadLimit);

// What a file system entry that is not a regular file is, for messages ("a folder", "a FIFO (named
// pipe)" ...); empty for a regular file or one that does not exist. Links are followed.
QString NonRegularKind(const QString& path);

// Writes the file whole through a temporary file beside it, renamed over the old one only once
// everything is written: a failure leaves the old file as it was. A path that names something other
// than a regular file is refused, and so is a symbolic link, even one to a regular file: the
// station writes only its own files, never a link's target.
Result<void> WriteWholeFile(const QString& path, const QByteArray& bytes);

// Removes, in folder, the temporary files that a whole-file write of one of names leaves when the
// program is killed between writing it and renaming it (NAME.XXXXXX, six letters or digits).
// Only for a program that holds the folder alone, so that none of them is a write in progress.
void RemoveStaleSaveFiles(const QString& folder, const QStringList& names);

// The message refusing to write through the symbolic link at path; empty when path is no link.
QString LinkRefusal(const QString& path);

// The file's full path, for messages.
QString FullPath(const QString& path);
