#include "core/bus/adapters/AdapterConnection.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <utility>

#include "core/bus/adapters/AdapterStatus.h"

AdapterConnection::AdapterConnection(int board, QString adapter, std::unique_ptr<AdapterLink> link,
                                     int timeout_ms)
    : board_(board),
      adapter_(std::move(adapter)),
      timeout_ms_(timeout_ms),
      link_(std::move(link)) {}

AdapterConnection::~AdapterConnection() = default;

QString AdapterConnection::Described() const {
  return QStringLiteral("Board %1 is the %2 at %3").arg(board_).arg(adapter_, link_->Where());
}

bool AdapterConnection::Open(bool* opened_now) {
  *opened_now = false;
  if (link_->IsUp()) return true;
  QString error;
  if (!link_->Open(timeout_ms_, &error)) {
    failure_ = adapter_status::Unreachable();
    // A serial device is named by its path; anything else is a host on the network.
    const bool device = link_->Where().startsWith(QLatin1Char('/'));
    note_ =
        QStringLiteral("%1, which could not be %2: %3.")
            .arg(Described(), device ? QStringLiteral("opened") : QStringLiteral("reached"), error);
    return false;
  }
  *opened_now = true;
  return true;
}

bool AdapterConnection::Write(const QByteArray& bytes) {
  QString error;
  switch (link_->Write(bytes, timeout_ms_, &error)) {
    case AdapterLink::WriteResult::kWritten:
      return true;
    case AdapterLink::WriteResult::kTimedOut:
      failure_ = adapter_status::TimedOut();
      note_ = QStringLiteral("%1, which did not take the data within %2 s.")
                  .arg(Described())
                  .arg(timeout_ms_ / 1000.0);
      return false;
    case AdapterLink::WriteResult::kBroken:
      break;
  }
  failure_ = adapter_status::Unreachable();
  note_ = QStringLiteral("%1, whose connection failed: %2.").arg(Described(), error);
  return false;
}

bool AdapterConnection::ReadUntil(const std::function<qsizetype(const QByteArray&)>& answer_end,
                                  QByteArray* answer) {
  const QDeadlineTimer deadline(timeout_ms_);
  QByteArray read;
  for (;;) {
    const qsizetype end = answer_end(read);
    if (end >= 0) {
      *answer = read.left(end);
      return true;
    }
    QString error;
    const auto left = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    switch (link_->Read(&read, left, &error)) {
      case AdapterLink::ReadResult::kRead:
        continue;
      case AdapterLink::ReadResult::kTimedOut:
        failure_ = adapter_status::TimedOut();
        return false;
      case AdapterLink::ReadResult::kBroken:
        failure_ = adapter_status::Unreachable();
        note_ = QStringLiteral("%1, whose connection failed: %2.").arg(Described(), error);
        return false;
    }
  }
}
