#pragma once

#include <QString>

#include "core/common/Result.h"

class ScopedHashCosts;

// Programmer passwords are kept only as libsodium Argon2id hashes (crypto_pwhash_str). Passwords
// are hashed as their UTF-8 bytes; comparison stays exact.
namespace password_hash {

// What making a hash costs: Argon2id's memory in KiB and its passes over it. A hash carries its
// costs in its text, and checking an entry against it spends them again, whatever they are.
struct Costs {
  unsigned long long memory_kib = 0;
  unsigned long long passes = 0;
};

// The costs the station writes into every hash: libsodium's interactive limits
// (crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_OPSLIMIT_INTERACTIVE).
inline constexpr Costs kStationCosts{65536, 2};
// The most the station accepts in a hash it reads.
inline constexpr unsigned long long kMaxMemoryKib = 2 * kStationCosts.memory_kib;
inline constexpr unsigned long long kMaxPasses = 2 * kStationCosts.passes;
inline constexpr unsigned long long kMaxLanes = 2;

// The password's hash, made with the costs in force. Fails, saying why, when libsodium cannot
// make it (most often for want of memory).
Result<QString> Hash(const QString& password);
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

// The costs Hash writes: kStationCosts in the station and its set-up tool, always. The test
// programs lower them, so that their hundreds of hashes take microseconds rather than a minute;
// only the tests' support (ScopedHashCosts) can make the key that changes them.
Costs CostsInForce();
class CostsKey {
  friend class ::ScopedHashCosts;
  CostsKey() = default;
};
void SetCosts(Costs costs, CostsKey key);

}  // namespace password_hash
