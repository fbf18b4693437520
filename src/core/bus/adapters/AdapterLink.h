#pragma once

#include <QByteArray>
#include <QString>

// The byte stream to an adapter or a LAN instrument: a TCP connection or a serial line. A link is
// made on the station's main thread and used, opened and destroyed on the bus worker thread
// alone; it makes its socket or port at the first Open, on that thread. Every call blocks for at
// most the time it is given.
class AdapterLink {
 public:
  enum class WriteResult { kWritten, kTimedOut, kBroken };
  enum class ReadResult { kRead, kTimedOut, kBroken };

  virtual ~AdapterLink() = default;

  // Whether the link is open and still up; a link found dropped (the peer closed it, the device
  // went away) is closed. What the peer sent and nobody read is kept for the next Read, unless a
  // Write comes first: a new exchange drops it.
  virtual bool IsUp() = 0;
  // Opens the link afresh. Returns false with the system's reason in `error`.
  virtual bool Open(int timeout_ms, QString* error) = 0;
  // Writes all bytes; kTimedOut when they were not all taken within the time, kBroken when the
  // link failed (`error` says why). After a failure the link is closed.
  virtual WriteResult Write(const QByteArray& bytes, int timeout_ms, QString* error) = 0;
  // Waits at most timeout_ms for bytes from the peer and appends what has come to `into`:
  // kTimedOut when nothing came, kBroken when the link failed (`error` says why; the link is then
  // closed). A link that only writes keeps this default.
  virtual ReadResult Read(QByteArray* /*into*/, int /*timeout_ms*/, QString* error) {
    *error = QStringLiteral("this link cannot read");
    return ReadResult::kBroken;
  }
  // What the link goes to, as the board table names it: "HOST:PORT" or the device path.
  virtual QString Where() const = 0;
};
