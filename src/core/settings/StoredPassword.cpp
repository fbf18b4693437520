#include "core/settings/StoredPassword.h"

#include <utility>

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
  Result<StoredPassword> hashed = FromClear(line);
  if (!hashed) return {false, {}, true, hashed.Error()};
  return {true, std::move(hashed).Value(), true, {}};
}

Result<StoredPassword> StoredPassword::FromClear(const QString& password) {
  StoredPassword stored;
  if (password.isEmpty()) return stored;
  Result<QString> hash = password_hash::Hash(password);
  if (!hash) return Fault{hash.Error()};
  stored.hash_ = std::move(hash).Value();
  return stored;
}

bool StoredPassword::Matches(const QString& entry) const {
  if (IsEmpty()) return entry.isEmpty();
  return password_hash::Verify(hash_, entry);
}
