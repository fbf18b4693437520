#pragma once

#include <QString>
#include <optional>
#include <utility>

// Why an operation failed, in words for the user: the message names the file, value or database
// and what is wrong.
struct Fault {
  QString message;
  int kind = 0;  // what went wrong, where an operation names its kinds of failure
};

// The outcome of an operation that can fail with a message for the user: a value, or the
// failure. The station reports such failures and goes on; exceptions are kept for what it cannot
// go on from.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Fault failure) : error_(std::move(failure.message)), kind_(failure.kind) {}  // NOLINT

  bool Ok() const { return value_.has_value(); }
  explicit operator bool() const { return Ok(); }

  const T& Value() const& { return *value_; }
  T&& Value() && { return std::move(*value_); }
  const T& operator*() const& { return *value_; }
  const T* operator->() const { return &*value_; }

  // The failure's message; empty on success.
  const QString& Error() const { return error_; }
  int Kind() const { return kind_; }

 private:
  std::optional<T> value_;
  QString error_;
  int kind_ = 0;
};

// The outcome of an operation that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Fault failure)  // NOLINT(google-explicit-constructor)
      : ok_(false), error_(std::move(failure.message)) {}

  bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const QString& Error() const { return error_; }

 private:
  bool ok_ = true;
  QString error_;
};
