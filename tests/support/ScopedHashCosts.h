#pragma once

#include "core/settings/PasswordHash.h"

// The password hashing costs of a test program. Every test program hashes at the lowest costs
// Argon2id allows, set before its tests run (support/process/LowestHashCosts.cpp, which
// quarvel_add_test adds), unless it checks the costs the station writes. A test puts other costs
// in force for as long as an object of this class lives.
class ScopedHashCosts {
 public:
  // 8 KiB of memory, one pass: a hash in microseconds.
  static constexpr password_hash::Costs kLowest{8, 1};
  // More memory than libsodium takes on: it refuses at once, allocating nothing, as it does when
  // the system cannot give it the memory.
  static constexpr password_hash::Costs kRefused{1ULL << 40, 1};

  explicit ScopedHashCosts(password_hash::Costs costs);
  ~ScopedHashCosts();
  ScopedHashCosts(const ScopedHashCosts&) = delete;
  ScopedHashCosts& operator=(const ScopedHashCosts&) = delete;

 private:
  password_hash::Costs previous_;
};
