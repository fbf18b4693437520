#pragma once

#include <QString>

// The folder a station keeps its files in, as a value: every file of the station is named through
// it, so that nothing in the core depends on the process's working directory and one process can
// hold stations of several folders. The programs decide it: the station takes its working
// directory, the tools the folder they are given.
class StationFolder {
 public:
  // The folder at an absolute path (the program resolves a relative one where it takes it from
  // the user), so that its files keep naming the same place whatever the process's working
  // directory is.
  explicit StationFolder(const QString& absolute_path);

  // The folder's absolute path.
  const QString& Path() const { return path_; }
  // The folder's path as the user's system writes it, for messages.
  QString NativePath() const;
  // The absolute path of a file in the folder; a name that is already a full path stays as it is.
  QString File(const QString& name) const;
  QString File(const char* name) const { return File(QString::fromLatin1(name)); }

  friend bool operator==(const StationFolder&, const StationFolder&) = default;

 private:
  QString path_;
};
