#include "core/text/TextFile.h"

#include "core/text/CodePage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QStringList SplitLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\r') {
      lines.append(DecodeCodePage(bytes.mid(start, i - start)));
      i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < bytes.size()) lines.append(DecodeCodePage(bytes.mid(start)));
  return lines;
}

std::optional<QByteArray> JoinLinesCrLf(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return EncodeCodePage(text);
}

QString FullPath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

FileReadResult ReadWholeFile(const QString& path) {
  QFile file(path);
  if (!file.exists()) {
    return {false, {}, QStringLiteral("The file %1 was not found.").arg(FullPath(path))};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    return {false, {},
            QStringLiteral("The file %1 could not be read: %2").arg(FullPath(path),
                                                                    file.errorString())};
  }
  return {true, file.readAll(), {}};
}

QString WriteWholeFile(const QString& path, const QByteArray& bytes) {
  QSaveFile file(path);
  // The bytes wait in the file's buffer, and commit() renames even when writing them out fails
  // (a full disk): the flush is checked first, so that a half-written file never replaces the old.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() ||
      !file.commit()) {
    return QStringLiteral("The file %1 could not be written: %2. The previous file was kept.")
        .arg(FullPath(path), file.errorString());
  }
  return {};
}
