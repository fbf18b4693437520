#pragma once

#include "core/common/Result.h"

// The kinds of a failed store operation, as Result::Kind() gives them. A failure of the test
// database names the database and what went wrong; a cancelled operation is the technician's
// choice to store nothing (another station changed the shown test meanwhile): the operation that
// needed the store did not take place, the typed texts are still in the fields, and there is
// nothing to report.
enum class StoreFailure { kFailed = 0, kCancelled };

inline Fault StoreCancelled(const QString& message) {
  return Fault{message, StoreFailure::kCancelled};
}

template <typename T>
bool IsCancelled(const Result<T>& result) {
  return !result && result.Kind().Is(StoreFailure::kCancelled);
}
