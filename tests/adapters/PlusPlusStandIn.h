#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QStringList>
#include <utility>
#include <vector>

// A model of a "++" adapter as its manuals describe it, fed the bytes its host sends: lines end at
// an unescaped CR or LF; a line that begins with an unescaped "++" is a command; ESC makes the
// byte after it data. It starts as a bench may leave one: in device mode, reading after every
// write, appending CR LF, no EOI, listening address 9, and (a Prologix) saving every setting to
// its EEPROM. It records what it would do on the bus and to its EEPROM, one event a line:
//   "IFC"                        interface clear pulsed
//   "LISTEN 7"                   the instrument at 7 addressed to listen
//   "DATA *RST\n<EOI>"           bytes put on the bus, <EOI> after the byte sent with EOI
//   "TALK 7"                     the instrument addressed to talk (read-after-write)
//   "HELD ..."                   data kept for a controller, as a device does
//   "EEPROM"                     a write to the EEPROM
//   "READ 7"                     the instrument at 7 addressed to talk and read up to EOI
//   "CLEAR 7"                    selected device clear of the instrument at 7
//   "POLL 7"                     serial poll of the instrument at 7
// Given instruments, those addresses alone have one: it answers "*IDN?" with
// "Stand-in,++ instrument,<address>,1.0" and a newline, sent with EOI, and takes other lines
// silently. "++read eoi" passes a waiting answer to the host and "++spoll N" the status byte in
// decimal (MAV, 16, while an answer waits); with nothing to read, or no instrument at the address,
// the adapter times out and sends nothing, as the real ones do. "++ver" is always answered.
class PlusPlusStandIn {
 public:
  enum class Firmware { kPrologix, kAr488 };

  explicit PlusPlusStandIn(Firmware firmware, QList<int> instruments = {});

  // Takes bytes from the host; returns the adapter's answer, if any.
  QByteArray Take(const QByteArray& bytes);
  // Back to the state it powers up in, as after a restart; its events are kept.
  void PowerUp();

  const QStringList& events() const { return events_; }
  void ClearEvents() { events_.clear(); }

  // How bytes on the bus are written in the events.
  static QString Rendered(const QByteArray& bytes, bool eoi_on_last);

 private:
  QByteArray Line(const std::vector<std::pair<char, bool>>& line);
  QByteArray Command(const QByteArray& text);
  void Data(const QByteArray& bytes);
  void Changed();

  Firmware firmware_;
  std::vector<std::pair<char, bool>> line_;  // byte, escaped
  bool escape_next_ = false;
  int mode_ = 0;
  int auto_read_ = 1;
  int eoi_ = 0;
  int eos_ = 0;
  int address_ = 9;
  bool saving_ = true;
  QStringList events_;
  QList<int> instruments_;
  QMap<int, QByteArray> answers_;
};
