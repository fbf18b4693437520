#pragma once

#include <QString>

// The Programmer password as the station keeps it: nothing (no password), or a hash. The clear
// text never stays in the station: it is hashed as soon as it is known.
class StoredPassword {
 public:
  StoredPassword() = default;

  // From line 7 of the settings file: empty, a hash, or a password written in the clear by an
  // older station or by hand, which is accepted and hashed.
  static StoredPassword FromSettingsLine(const QString& line);
  static StoredPassword FromClear(const QString& password);

  bool IsEmpty() const { return hash_.isEmpty(); }
  // Exact comparison: letter case and blanks count. No password matches only the empty entry.
  bool Matches(const QString& entry) const;
  // What line 7 of the settings file holds.
  QString SettingsLine() const { return hash_; }

 private:
  QString hash_;
};
