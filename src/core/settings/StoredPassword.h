#pragma once

#include <QString>

#include "core/common/Result.h"

struct StoredPasswordLine;

// The Programmer password as the station keeps it: nothing (no password), or a hash. The clear
// text never stays in the station: it is hashed as soon as it is known.
class StoredPassword {
 public:
  StoredPassword() = default;

  // Line 7 of the settings file as read: empty, a hash, or a password written in the clear by an
  // older station or by hand, which is accepted and hashed. A text that starts like a hash
  // ("$argon2") must be one the station can check: cut short, damaged, of another variant or
  // asking for more memory or time than the station spends, it is refused; so is a clear password
  // that cannot be hashed.
  static StoredPasswordLine FromSettingsLine(const QString& line);
  // Fails, saying why, when the password cannot be hashed.
  static Result<StoredPassword> FromClear(const QString& password);

  bool IsEmpty() const { return hash_.isEmpty(); }
  // Exact comparison: letter case and blanks count. No password matches only the empty entry.
  bool Matches(const QString& entry) const;
  // What line 7 of the settings file holds.
  QString SettingsLine() const { return hash_; }

 private:
  QString hash_;
};

// Line 7 as read.
struct StoredPasswordLine {
  bool ok = false;
  StoredPassword password;
  bool was_clear = false;  // a clear password: hashed (line 7 should be written anew) when ok,
                           // else it could not be hashed
  QString problem;         // what is wrong with the line, for a message naming line 7
};
