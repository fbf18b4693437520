#pragma once

#include <QString>
#include <optional>
#include <type_traits>
#include <utility>

// What kind of failure an operation met, where its domain names kinds (a read's ReadFailure, a
// store's StoreFailure ...): a value of one enum class, remembered with its type, so that a kind
// of one domain never reads as a kind of another when a failure is handed on across domains.
// Empty when the operation names no kind.
class FailureKind {
 public:
  FailureKind() = default;
  template <typename Kind, typename = std::enable_if_t<std::is_enum_v<Kind>>>
  FailureKind(Kind kind)  // NOLINT(google-explicit-constructor): a kind is a failure's kind
      : domain_(&kDomain<Kind>), value_(static_cast<int>(kind)) {}

  // The kind, when it is one of this domain's.
  template <typename Kind>
  std::optional<Kind> As() const {
    if (domain_ != &kDomain<Kind>) return std::nullopt;
    return static_cast<Kind>(value_);
  }
  template <typename Kind>
  bool Is(Kind kind) const {
    return As<Kind>() == kind;
  }

 private:
  // One object per enum type: its address tells the domains apart.
  template <typename Kind>
  static constexpr char kDomain = 0;

  const char* domain_ = nullptr;
  int value_ = 0;
};

// Why an operation failed, in words for the user: the message names the file, value or database
// and what is wrong.
struct Fault {
  explicit Fault(QString text, FailureKind failure_kind = {})
      : message(std::move(text)), kind(failure_kind) {}

  QString message;
  FailureKind kind;  // what went wrong, where an operation names its kinds of failure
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
  const FailureKind& Kind() const { return kind_; }
  // The failure, to hand on to the caller.
  Fault Failure() const { return Fault{error_, kind_}; }

 private:
  std::optional<T> value_;
  QString error_;
  FailureKind kind_;
};

// The outcome of an operation that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Fault failure)  // NOLINT(google-explicit-constructor)
      : ok_(false), error_(std::move(failure.message)), kind_(failure.kind) {}

  bool Ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const QString& Error() const { return error_; }
  const FailureKind& Kind() const { return kind_; }
  Fault Failure() const { return Fault{error_, kind_}; }

 private:
  bool ok_ = true;
  QString error_;
  FailureKind kind_;
};

// Hands a failed step's failure on to the caller; a step that succeeded gives its value (if any)
// to the declaration.
#define RESULT_CONCAT_INNER(a, b) a##b
#define RESULT_CONCAT(a, b) RESULT_CONCAT_INNER(a, b)
#define RETURN_IF_FAILED(expression)                     \
  do {                                                   \
    if (auto step_result = (expression); !step_result) { \
      return step_result.Failure();                      \
    }                                                    \
  } while (false)
// The step's name and the declaration are a name and a declaration, which parentheses would
// break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define ASSIGN_OR_RETURN_WITH(step_result, declaration, expression) \
  auto step_result = (expression);                                  \
  if (!step_result) return step_result.Failure();                   \
  declaration = std::move(step_result).Value()
// NOLINTEND(bugprone-macro-parentheses)
#define ASSIGN_OR_RETURN(declaration, expression) \
  ASSIGN_OR_RETURN_WITH(RESULT_CONCAT(step_result_, __LINE__), declaration, expression)
