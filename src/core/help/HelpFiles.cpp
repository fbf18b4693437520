#include "core/help/HelpFiles.h"

#include <QFileInfo>

#include "core/text/TextFile.h"

GuideReadResult ReadGuide(const QString& path, qint64 max_bytes) {
  const QFileInfo info(path);
  if (!info.exists()) return {GuideReadResult::Outcome::kRead, {}, {}};
  // The size on disk decides, before anything is read: a huge guide is never loaded whole.
  if (max_bytes >= 0 && info.isFile() && info.size() > max_bytes) {
    return {GuideReadResult::Outcome::kTooLarge, {}, {}};
  }
  const FileReadResult file = ReadWholeFile(path);
  if (!file.ok) return {GuideReadResult::Outcome::kFailed, {}, file.error};
  // The file may have grown between the look at its size and the read.
  if (max_bytes >= 0 && file.bytes.size() > max_bytes) {
    return {GuideReadResult::Outcome::kTooLarge, {}, {}};
  }
  return {GuideReadResult::Outcome::kRead, SplitLines(file.bytes), {}};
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
