#include "core/records/DatabaseLocation.h"

#include <QStringList>

#include "core/records/database/PgConnection.h"
#include "core/records/engine/StoreEngine.h"
#include "core/text/MessageText.h"
#include "core/text/TextFile.h"

using namespace database_location;

Result<QString> ReadDatabaseLocation(const StationFolder& station) {
  const QString file_path = station.File(kLocationFile);
  const Result<QByteArray> file = ReadWholeFile(file_path, kFileMaxBytes);
  if (!file) return Fault{file.Error(), file.Kind()};
  const QStringList lines = SplitLines(*file);
  // A file written on Linux ends its lines in LF alone: that ends the location too, rather than
  // becoming an invisible part of the file name.
  const QString location =
      lines.isEmpty() ? QString() : lines.front().section(QLatin1Char('\n'), 0, 0);
  if (location.isEmpty()) {
    return Fault{QStringLiteral("The database location file %1 is empty: its first line must "
                                "name the test database.")
                     .arg(FullPath(file_path))};
  }
  if (location.size() > kMaxLength) {
    return Fault{QStringLiteral("The database location file %1 names on its first line a "
                                "location of %2 characters, \"%3\"; a location has at most %4 "
                                "characters.")
                     .arg(FullPath(file_path), QString::number(location.size()),
                          ShortForMessage(location), QString::number(kMaxLength))};
  }
  // Such a line is never repeated in the message: it may hold a password.
  const Result<std::optional<bool>> key_value = KeyValueConnectionHoldsPassword(location);
  if (!key_value) {
    return Fault{QStringLiteral("The database location file %1 names on its first line a "
                                "location with an \"=\" in it, which only the PostgreSQL client "
                                "library can tell apart from a connection string of key=value "
                                "pairs. %2")
                     .arg(FullPath(file_path), key_value.Error())};
  }
  if (const std::optional<bool> password = key_value.Value()) {
    QString message = QStringLiteral(
                          "The database location file %1 holds on its first line a connection "
                          "string of key=value pairs, which the station does not take: it names a "
                          "shared test library by its address (postgresql://HOST/DATABASE) and a "
                          "SQLite file by its name.")
                          .arg(FullPath(file_path));
    if (*password) {
      message += QStringLiteral(
                     " The line also holds a password, which a station never keeps "
                     "in its own files: remove it, and put it in %1.")
                     .arg(QLatin1String(kLibraryPasswordPlaces));
    }
    return Fault{message};
  }
  return CompleteLocation(location, station);
}
