#pragma once

#include <QByteArray>
#include <QString>

#include "core/common/Result.h"

// The byte stream to an adapter or a LAN instrument: a TCP connection or a serial line. A link is
// made on the station's main thread and used, opened and destroyed on the bus worker thread
// alone; it makes its socket or port at the first Open, on that thread. Every call blocks for at
// most the time it is given.
class AdapterLink {
 public:
  // Why a call on the link failed: the time ran out, or the link failed (the failure's message
  // gives the system's reason). After a failure the link is closed, except after a read that
  // timed out.
  enum class Failure { kTimedOut, kBroken };

  virtual ~AdapterLink() = default;

  // Whether the link is open and still up; a link found dropped (the peer closed it, the device
  // went away) is closed. What the peer sent and nobody read is kept for the next Read, unless a
  // Write comes first: a new exchange drops it.
  virtual bool IsUp() = 0;
  // Opens the link afresh; fails with the system's reason.
  virtual Result<void> Open(int timeout_ms) = 0;
  // Writes all bytes; fails kTimedOut when they were not all taken within the time, kBroken when
  // the link failed.
  virtual Result<void> Write(const QByteArray& bytes, int timeout_ms) = 0;
  // Waits at most timeout_ms for bytes from the peer and gives what has come; fails kTimedOut
  // when nothing came, kBroken when the link failed. A link that only writes keeps this default.
  virtual Result<QByteArray> Read(int /*timeout_ms*/) {
    return Fault(QStringLiteral("this link cannot read"), Failure::kBroken);
  }
  // What the link goes to, as the board table names it: "HOST:PORT" or the device path.
  virtual QString Where() const = 0;
};
