#include "core/help/HelpFiles.h"

#include "core/text/TextFile.h"

GuideReadResult ReadGuide(const QString& path, qint64 max_bytes) {
  // The size is judged while reading, never more than one byte past the limit: a huge guide is
  // never loaded whole.
  const FileReadResult file = ReadWholeFile(path, max_bytes);
  switch (file.failure) {
    case FileReadResult::Failure::kNone:
      return {GuideReadResult::Outcome::kRead, SplitLines(file.bytes), {}};
    case FileReadResult::Failure::kMissing:
      return {GuideReadResult::Outcome::kRead, {}, {}};
    case FileReadResult::Failure::kTooLarge:
      return {GuideReadResult::Outcome::kTooLarge, {}, file.error};
    case FileReadResult::Failure::kNotRegular:
    case FileReadResult::Failure::kUnreadable:
      break;
  }
  return {GuideReadResult::Outcome::kFailed, {}, file.error};
}

QString WriteGuide(const QString& path, const QStringList& lines) {
  const auto bytes = JoinLinesCrLf(lines);
  if (!bytes) {
    return QStringLiteral(
               "The file %1 was not written: its text holds a character that 8-bit "
               "Windows-1252 text cannot hold.")
        .arg(FullPath(path));
  }
  return WriteWholeFile(path, *bytes);
}

QString WriteHelpTopicFile() {
  const QString name = QString::fromLatin1(kHelpTopicFileName);
  return WriteWholeFile(name, QByteArray(kHelpTopicLine) + "\r\n");
}
