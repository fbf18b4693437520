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
  if (const Result<void> opened = link_->Open(timeout_ms_); !opened) {
    failure_ = adapter_status::Unreachable();
    // A serial device is named by its path; anything else is a host on the network.
    const bool device = link_->Where().startsWith(QLatin1Char('/'));
    note_ = QStringLiteral("%1, which could not be %2: %3.")
                .arg(Described(), device ? QStringLiteral("opened") : QStringLiteral("reached"),
                     opened.Error());
    return false;
  }
  *opened_now = true;
  return true;
}

bool AdapterConnection::Write(const QByteArray& bytes) {
  const Result<void> written = link_->Write(bytes, timeout_ms_);
  if (written) return true;
  if (written.Kind().Is(AdapterLink::Failure::kTimedOut)) {
    failure_ = adapter_status::TimedOut();
    note_ = QStringLiteral("%1, which did not take the data within %2 s.")
                .arg(Described())
                .arg(timeout_ms_ / 1000.0);
    return false;
  }
  failure_ = adapter_status::Unreachable();
  note_ = QStringLiteral("%1, whose connection failed: %2.").arg(Described(), written.Error());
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
    const auto left = static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0));
    const Result<QByteArray> came = link_->Read(left);
    if (came) {
      read += *came;
      continue;
    }
    if (came.Kind().Is(AdapterLink::Failure::kTimedOut)) {
      failure_ = adapter_status::TimedOut();
      return false;
    }
    failure_ = adapter_status::Unreachable();
    note_ = QStringLiteral("%1, whose connection failed: %2.").arg(Described(), came.Error());
    return false;
  }
}
