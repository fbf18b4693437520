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

struct ParseResult {
  bool ok = false;
  StationSettings settings;
  QString problem;  // what is wrong, without the file's name
};

ParseResult Parse(const QByteArray& bytes);
// Nothing when a slot text holds a character the code page cannot hold.
std::optional<QByteArray> Format(const StationSettings& settings);

// Whole-file operations on a path: the error names the file with its full path; empty when done.
struct LoadResult {
  bool ok = false;
  StationSettings settings;
  QString error;
};
LoadResult Load(const QString& path);
QString Save(const QString& path, const StationSettings& settings);

}  // namespace settings_file
