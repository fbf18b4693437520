#pragma once

#include <QString>

#include <stdexcept>

// A failure of the test database: the message names the database file and what went wrong.
class StoreError : public std::runtime_error {
 public:
  explicit StoreError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};
