#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>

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
  // Reads until `answer_end` finds where the answer ends in what has come (the index just past
  // it, or -1 while it is not whole) and hands the answer over; what came after it is dropped.
  // A whole answer must come within the time-out: when it does not, the read fails with the
  // status of a read time-out (ERR|TIMO, EABO) and no note, as an instrument that does not answer
  // is no fault of the link.
  bool ReadUntil(const std::function<qsizetype(const QByteArray&)>& answer_end, QByteArray* answer);
  // The failure of the last step: its status and the operator's note.
  GpibStatus failure() const { return failure_; }
  const QString& note() const { return note_; }
  void ClearNote() { note_.clear(); }
  void SetNote(QString note) { note_ = std::move(note); }
  // "Board 2 is the Prologix GPIB-ETHERNET at host:1234", for notes.
  QString Described() const;

 private:
  int board_;
  QString adapter_;
  int timeout_ms_;
  std::unique_ptr<AdapterLink> link_;
  GpibStatus failure_;
  QString note_;
};
