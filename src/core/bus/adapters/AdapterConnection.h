#pragma once

#include <QString>
#include <memory>

#include "core/bus/GpibStatus.h"
#include "core/bus/adapters/AdapterLink.h"

// One board's connection to its adapter or LAN instrument, kept from the first call on and opened
// again at the next call after it dropped. Every step is limited to the time-out it is given
// (the station's is AdapterWaits' timeout_ms, linux-gpib's default), so that no call waits for
// ever. A step that fails leaves the status the station's error report understands and a note for
// the operator naming the board, the adapter, where it is and the system's reason.
class AdapterConnection {
 public:
  // `adapter` names what the board is, for the note ("Prologix GPIB-ETHERNET").
  AdapterConnection(int board, QString adapter, std::unique_ptr<AdapterLink> link, int timeout_ms);
  ~AdapterConnection();

  // Makes sure the link is up; `opened_now` says whether this call opened it (a new connection,
  // whose adapter must be set up again).
  bool Open(bool* opened_now);
  bool Write(const QByteArray& bytes);
  // The failure of the last step: its status and the operator's note.
  GpibStatus failure() const { return failure_; }
  const QString& note() const { return note_; }
  void ClearNote() { note_.clear(); }

 private:
  QString Described() const;

  int board_;
  QString adapter_;
  int timeout_ms_;
  std::unique_ptr<AdapterLink> link_;
  GpibStatus failure_;
  QString note_;
};
