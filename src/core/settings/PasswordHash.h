#pragma once

#include <QString>

// Programmer passwords are kept only as libsodium Argon2id hashes (crypto_pwhash_str with the
// interactive limits). Passwords are hashed as their UTF-8 bytes; comparison stays exact.
namespace password_hash {

// The costs the station writes into every hash, and the most it accepts in a hash it reads: a
// hash carries its own costs, and checking an entry against it spends that much memory and time.
// crypto_pwhash_MEMLIMIT_INTERACTIVE and crypto_pwhash_OPSLIMIT_INTERACTIVE:
inline constexpr unsigned long long kWrittenMemoryKib = 65536;
inline constexpr unsigned long long kWrittenPasses = 2;
inline constexpr unsigned long long kMaxMemoryKib = 2 * kWrittenMemoryKib;
inline constexpr unsigned long long kMaxPasses = 2 * kWrittenPasses;
inline constexpr unsigned long long kMaxLanes = 2;

QString Hash(const QString& password);
// The hash must have passed Examine as kValid.
bool Verify(const QString& hash, const QString& password);

// What a stored text is: a hash this station can check, something else that starts like one
// ("$argon2": cut short, damaged, of another variant, or too costly to check), or no hash at all.
struct Examined {
  enum class Kind { kNotAHash, kValid, kMalformed, kTooCostly };
  Kind kind = Kind::kNotAHash;
  QString problem;  // kMalformed, kTooCostly: what is wrong, for a message
};
Examined Examine(const QString& text);

// Whether text is a hash this station can check (and not a password written in the clear).
bool IsHash(const QString& text);

}  // namespace password_hash
