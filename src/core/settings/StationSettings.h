#pragma once

#include "core/settings/StoredPassword.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// The eight values of CommandsParams.ini.
struct StationSettings {
  std::array<QString, 3> board_index;      // lines 1-3, verbatim
  std::array<QString, 3> primary_address;  // lines 4-6, verbatim
  StoredPassword password;                 // line 7: empty or a hash
  bool card_installed = false;             // line 8: "0" or "1"
};

// Reading and writing the settings file. It holds exactly eight lines ended by CR LF; lines after
// the eighth are not read.
namespace settings_file {

inline constexpr const char* kFileName = "CommandsParams.ini";
// Eight short lines; a password hash, the longest of them, takes about a hundred bytes.
inline constexpr qint64 kMaxBytes = 4096;

struct ParseResult {
  bool ok = false;
  StationSettings settings;
  QString problem;                 // what is wrong, without the file's name
  bool password_in_clear = false;  // line 7 held a clear password, now hashed in settings
};

ParseResult Parse(const QByteArray& bytes);
// Nothing when a slot text holds a character the code page cannot hold.
std::optional<QByteArray> Format(const StationSettings& settings);

// Whole-file operations on a path: the error names the file with its full path; empty when done.
struct LoadResult {
  bool ok = false;
  StationSettings settings;
  QString error;
  bool password_in_clear = false;  // the file should be written anew, so that only a hash stays
};
// Reads at most kMaxBytes of a regular file.
LoadResult Load(const QString& path);
QString Save(const QString& path, const StationSettings& settings);

}  // namespace settings_file
