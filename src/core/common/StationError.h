#pragma once

#include <QString>
#include <stdexcept>

// A failure that the station reports to the user: its message names the file or value and what
// is wrong.
class StationError : public std::runtime_error {
 public:
  explicit StationError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};
