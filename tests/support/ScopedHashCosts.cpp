#include "support/ScopedHashCosts.h"

ScopedHashCosts::ScopedHashCosts(password_hash::Costs costs)
    : previous_(password_hash::CostsInForce()) {
  password_hash::SetCosts(costs, {});
}

ScopedHashCosts::~ScopedHashCosts() { password_hash::SetCosts(previous_, {}); }
