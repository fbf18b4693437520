#include "core/settings/StoredPassword.h"

#include "core/settings/PasswordHash.h"

StoredPasswordLine StoredPassword::FromSettingsLine(const QString& line) {
  if (line.isEmpty()) return {true, {}, false, {}};
  const password_hash::Examined examined = password_hash::Examine(line);
  switch (examined.kind) {
    case password_hash::Examined::Kind::kValid: {
      StoredPassword stored;
      stored.hash_ = line;
      return {true, stored, false, {}};
    }
    case password_hash::Examined::Kind::kMalformed:
    case password_hash::Examined::Kind::kTooCostly:
      return {false, {}, false, examined.problem};
    case password_hash::Examined::Kind::kNotAHash:
      break;
  }
  return {true, FromClear(line), true, {}};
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
