#include "core/settings/StoredPassword.h"

#include <QCryptographicHash>
#include <utility>

#include "core/settings/PasswordHash.h"

namespace {

constexpr const char* kStartMark = "start-password ";
constexpr const char* kOtherMark = "other-password ";

QString Digest(const QString& hash) {
  return QString::fromLatin1(
      QCryptographicHash::hash(hash.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// What a mark line says of this hash: nothing when it is not a mark of it.
std::optional<bool> ReadMark(const QString& hash, const QString& mark_line) {
  const QString digest = Digest(hash);
  // The mark counts only when it carries the digest of this very hash.
  if (mark_line == QLatin1String(kStartMark) + digest) return true;
  if (mark_line == QLatin1String(kOtherMark) + digest) return false;
  return std::nullopt;
}

}  // namespace

Result<StoredPasswordLine> StoredPassword::FromSettingsLine(const QString& line,
                                                            const QString& mark_line) {
  // An empty line is an empty password and does not count as one in the clear.
  if (line.isEmpty()) return StoredPasswordLine{};
  const password_hash::Examined examined = password_hash::Examine(line);
  switch (examined.kind) {
    case password_hash::Examined::Kind::kValid: {
      StoredPassword stored;
      stored.hash_ = line;
      stored.is_start_password_ = ReadMark(line, mark_line);
      return StoredPasswordLine{stored, false};
    }
    case password_hash::Examined::Kind::kMalformed:
    case password_hash::Examined::Kind::kTooCostly:
      // These failures carry kNotAStationHash, while a hashing failure below carries kUnhashable;
      // Parse words its message by which kind it gets.
      return Fault(examined.problem, PasswordLineFailure::kNotAStationHash);
    case password_hash::Examined::Kind::kNotAHash:
      break;
  }
  Result<StoredPassword> hashed = FromClear(line);
  if (!hashed) return Fault(hashed.Error(), PasswordLineFailure::kUnhashable);
  return StoredPasswordLine{std::move(hashed).Value(), true};
}

Result<StoredPassword> StoredPassword::FromClear(const QString& password) {
  StoredPassword stored;
  if (password.isEmpty()) return stored;
  Result<QString> hash = password_hash::Hash(password);
  if (!hash) return Fault{hash.Error()};
  stored.hash_ = std::move(hash).Value();
  // Decided from the clear text, so a new hash is marked without an Argon2 check.
  stored.is_start_password_ = password == QLatin1String(kStartPassword);
  return stored;
}

bool StoredPassword::Matches(const QString& entry) const {
  if (IsEmpty()) return entry.isEmpty();
  return password_hash::Verify(hash_, entry);
}

bool StoredPassword::IsStartPassword() const {
  if (IsEmpty()) return false;
  // An unmarked hash costs one Argon2 check the first time. The verdict is cached after that, so
  // MarkLine can write it.
  if (!is_start_password_) is_start_password_ = Matches(QString::fromLatin1(kStartPassword));
  return *is_start_password_;
}

QString StoredPassword::MarkLine() const {
  // An empty password, or one whose verdict is still unknown, gets no mark line.
  if (IsEmpty() || !is_start_password_) return {};
  return QLatin1String(*is_start_password_ ? kStartMark : kOtherMark) + Digest(hash_);
}
