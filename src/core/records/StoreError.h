#pragma once

#include "core/common/StationError.h"

// A failure of the test database: the message names the database file and what went wrong.
class StoreError : public StationError {
 public:
  using StationError::StationError;
};
