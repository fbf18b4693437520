// Linked into every test program but the one that checks the costs the station writes: the
// station's costs take a sixth of a second for each hash and each check, and the tests make
// hundreds. A hash carries its own costs, so the station's code checks these hashes as it checks
// its own.
#include "support/ScopedHashCosts.h"

namespace {

const ScopedHashCosts lowest_for_this_program(ScopedHashCosts::kLowest);

}  // namespace
