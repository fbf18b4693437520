#include "core/help/HelpFiles.h"

#include "core/text/TextFile.h"

Result<QStringList> ReadGuide(const QString& path, qint64 max_bytes) {
  // The size is judged while reading, never more than one byte past the limit: a huge guide is
  // never loaded whole.
  const Result<QByteArray> file = ReadWholeFile(path, max_bytes);
  if (file) return SplitLines(*file);
  if (ReadFailureOf(file) == ReadFailure::kMissing) return QStringList();
  return Fault{file.Error(), file.Kind()};
}

Result<void> WriteGuide(const QString& path, const QStringList& lines) {
  const auto bytes = JoinLinesCrLf(lines);
  if (!bytes) {
    return Fault{QStringLiteral("The file %1 was not written: its text holds a character that "
                                "8-bit Windows-1252 text cannot hold.")
                     .arg(FullPath(path))};
  }
  return WriteWholeFile(path, *bytes);
}

Result<void> WriteHelpTopicFile(const StationFolder& station) {
  return WriteWholeFile(station.File(kHelpTopicFileName), QByteArray(kHelpTopicLine) + "\r\n");
}
