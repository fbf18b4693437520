#include "core/common/StationFolder.h"

#include <QDir>

StationFolder::StationFolder(const QString& absolute_path)
    : path_(QDir::cleanPath(absolute_path)) {}

QString StationFolder::NativePath() const { return QDir::toNativeSeparators(path_); }

QString StationFolder::File(const QString& name) const {
  if (QDir::isAbsolutePath(name)) return QDir::cleanPath(name);
  return QDir::cleanPath(path_ + QLatin1Char('/') + name);
}
