#include "support/TestHashCosts.h"

TestHashCosts::TestHashCosts(password_hash::Costs costs)
    : previous_(password_hash::CostsInForce()) {
  password_hash::SetCosts(costs, {});
}

TestHashCosts::~TestHashCosts() { password_hash::SetCosts(previous_, {}); }
