#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QString>

#include "support/StationDir.h"

// Hostile entries put in a station file's place, and what a station folder holds, for tests that
// check that a refused start changed nothing.
namespace station_files {

enum class Entry { kMissing, kLinkToDevZero, kFifo, kFolder, kSparseGigabyte, kBytes };

// Replaces the station file name by the entry (kBytes: a regular file holding bytes).
inline bool Put(const StationDir& dir, const QString& name, Entry entry,
                const QByteArray& bytes = {}) {
  const QString path = dir.Path(name);
  QFile::remove(path);
  const QByteArray native = QFile::encodeName(path);
  switch (entry) {
    case Entry::kMissing:
      return !QFile::exists(path);
    case Entry::kLinkToDevZero:
      return ::symlink("/dev/zero", native.constData()) == 0;
    case Entry::kFifo:
      return ::mkfifo(native.constData(), 0644) == 0;
    case Entry::kFolder:
      return QDir().mkdir(path);
    case Entry::kSparseGigabyte: {
      QFile file(path);
      return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() &&
             file.resize(qint64{1} << 30);
    }
    case Entry::kBytes:
      dir.Write(name, bytes);
      return true;
  }
  return false;
}

// Every entry of the folder, hidden ones included, with the bytes of each small regular file and
// the kind of anything else.
inline QMap<QString, QByteArray> Snapshot(const StationDir& dir) {
  QMap<QString, QByteArray> entries;
  const QDir folder(dir.Path(QString()));
  for (const QString& name :
       folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    struct stat info {};
    if (::lstat(QFile::encodeName(dir.Path(name)).constData(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) && info.st_size < (1 << 20)) {
      entries[name] = dir.Read(name);
    } else {
      entries[name] = "mode " + QByteArray::number(info.st_mode) + " size " +
                      QByteArray::number(static_cast<qint64>(info.st_size));
    }
  }
  return entries;
}

}  // namespace station_files
