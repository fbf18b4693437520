#include "core/records/DatabaseLocation.h"

#include <QDir>
#include <QStringList>

#include "core/records/PgConnection.h"
#include "core/text/TextFile.h"

DatabaseLocation ReadDatabaseLocation(const QString& station_dir) {
  const QString file_name = QString::fromLatin1(DatabaseLocation::kLocationFile);
  const QString file_path =
      station_dir.isEmpty() ? file_name : QDir(station_dir).filePath(file_name);
  DatabaseLocation result;
  const FileReadResult file = ReadWholeFile(file_path);
  if (!file.ok) {
    result.error = file.error;
    return result;
  }
  const QStringList lines = SplitLines(file.bytes);
  // A file written on Linux ends its lines in LF alone: that ends the location too, rather than
  // becoming an invisible part of the file name.
  const QString location =
      lines.isEmpty() ? QString() : lines.front().section(QLatin1Char('\n'), 0, 0);
  if (location.isEmpty()) {
    result.error = QStringLiteral(
                       "The database location file %1 is empty: its first line must "
                       "name the test database.")
                       .arg(FullPath(file_path));
    return result;
  }
  // A library address is no path; a full path stays as it is.
  result.path = station_dir.isEmpty() || IsLibraryLocation(location)
                    ? location
                    : QDir(station_dir).filePath(location);
  return result;
}
