#include "core/settings/StoredPassword.h"

#include "core/settings/PasswordHash.h"

StoredPassword StoredPassword::FromSettingsLine(const QString& line) {
  if (line.isEmpty()) return {};
  if (password_hash::IsHash(line)) {
    StoredPassword stored;
    stored.hash_ = line;
    return stored;
  }
  return FromClear(line);
}

StoredPassword StoredPassword::FromClear(const QString& password) {
  StoredPassword stored;
  if (!password.isEmpty()) stored.hash_ = password_hash::Hash(password);
  return stored;
}

bool StoredPassword::Matches(const QString& entry) const {
  if (IsEmpty()) return entry.isEmpty();
  return password_hash::Verify(hash_, entry);
}
