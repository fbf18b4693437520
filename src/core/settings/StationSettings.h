#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

#include "core/common/Result.h"
#include "core/settings/StoredPassword.h"

// The eight values of CommandsParams.ini.
struct StationSettings {
  std::array<QString, 3> board_index;      // lines 1-3, verbatim
  std::array<QString, 3> primary_address;  // lines 4-6, verbatim
  StoredPassword password;                 // line 7: empty or a hash
  bool card_installed = false;             // line 8: "0" or "1"
};

// Reading and writing the settings file. It holds eight lines ended by CR LF, and a ninth beside a
// password hash: the mark that says whether the hash is of the start password (see
// StoredPassword::MarkLine), so that the start-up needs no hash check. A station that knows
// nothing of the mark reads the eight lines as ever (it reads no line after the eighth), and its
// saves leave the mark out: a hash without its mark is checked once at the next start and
// written back with it. Lines after the ninth are not read.
namespace settings_file {

inline constexpr const char* kFileName = "CommandsParams.ini";
// Eight short lines; a password hash, the longest of them, takes about a hundred bytes.
inline constexpr qint64 kMaxBytes = 4096;

// The settings as read, and whether line 7 held the password in the clear (it is hashed in
// settings, and the file should be written anew so that only the hash stays on disk).
struct ReadSettings {
  StationSettings settings;
  bool password_in_clear = false;
  bool password_unmarked = false;  // a hash without its mark (written by an older station)
};

// A failure says what is wrong, without the file's name.
Result<ReadSettings> Parse(const QByteArray& bytes);
// Nothing when a slot text holds a character the code page cannot hold.
std::optional<QByteArray> Format(const StationSettings& settings);

// Whole-file operations on a path: a failure names the file with its full path.
// Reads at most kMaxBytes of a regular file.
Result<ReadSettings> Load(const QString& path);
Result<void> Save(const QString& path, const StationSettings& settings);

}  // namespace settings_file
