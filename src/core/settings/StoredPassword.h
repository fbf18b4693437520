#pragma once

#include <QString>
#include <optional>

#include "core/common/Result.h"

struct StoredPasswordLine;

// Why line 7 could not be read.
enum class PasswordLineFailure {
  kNotAStationHash,  // it starts like a hash, but not one the station can check
  kUnhashable,       // a password in the clear that could not be hashed
};

// The Programmer password as the station keeps it: nothing (no password), or a hash. The clear
// text never stays in the station: it is hashed as soon as it is known.
class StoredPassword {
 public:
  StoredPassword() = default;

  // Line 7 of the settings file as read: empty, a hash, or a password written in the clear by an
  // older station or by hand, which is accepted and hashed. A text that starts like a hash
  // ("$argon2") must be one the station can check: cut short, damaged, of another variant or
  // asking for more memory or time than the station spends, it is refused; so is a clear password
  // that cannot be hashed. The failure's kind says which, and its message what is wrong with the
  // line, for a message naming line 7.
  // The mark line, when given, is what MarkLine() wrote beside the hash: whether the hash is of
  // the start password. A mark that is not of this hash is no mark.
  static Result<StoredPasswordLine> FromSettingsLine(const QString& line,
                                                     const QString& mark_line = {});
  // Fails, saying why, when the password cannot be hashed.
  static Result<StoredPassword> FromClear(const QString& password);

  // The password a new station starts with, which opens it in Programmer mode for anyone.
  static constexpr const char* kStartPassword = "916";

  bool IsEmpty() const { return hash_.isEmpty(); }
  // Exact comparison: letter case and blanks count. No password matches only the empty entry.
  bool Matches(const QString& entry) const;
  // What line 7 of the settings file holds.
  QString SettingsLine() const { return hash_; }

  // Whether this is the start password. Known without a hash check when the password was hashed
  // here or read with its mark; otherwise the hash is checked once, and the answer kept.
  bool IsStartPassword() const;
  // Whether IsStartPassword() is known without a hash check.
  bool StartPasswordKnown() const { return IsEmpty() || is_start_password_.has_value(); }
  // The mark that tells a later start whether the hash is of the start password, so that the
  // start needs no hash check (which costs a tenth of a second and 64 MB): empty when not known.
  // It is no secret: a station with the start password opens in Programmer mode for anyone. It
  // carries a digest of the hash, so that a mark left beside another hash counts for nothing.
  QString MarkLine() const;

 private:
  QString hash_;
  mutable std::optional<bool> is_start_password_;
};

// Line 7 as read.
struct StoredPasswordLine {
  StoredPassword password;
  bool was_clear = false;  // a clear password, now hashed: line 7 should be written anew
};
