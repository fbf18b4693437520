#pragma once

#include <QByteArray>
#include <optional>

#include "core/bus/GpibStatus.h"

// The host side of the "++" protocol that Prologix GPIB-USB and GPIB-ETHERNET controllers and the
// AR488 speak: lines ended by CR or LF; a line that begins with "++" is a command for the adapter;
// any other line is data that the adapter sends to the addressed instrument. Inside data, CR, LF,
// ESC and '+' are taken as themselves only when an ESC goes before them.
namespace plus_plus {

// The bytes with an ESC before every CR, LF, ESC and '+', so that no byte of them ends the line
// or makes it a command, whatever a test's command line holds.
QByteArray Escaped(const QByteArray& bytes);

// The data line that puts the bytes and a newline on the bus, EOI on the newline, once the
// adapter is set up with Setup(): the newline is escaped into the data and the line's own
// unescaped LF ends it. Never empty, so an empty command line still sends its newline.
QByteArray DataLine(const QByteArray& bytes);

// Addresses the instrument that the next data lines go to, as listener.
QByteArray AddressLine(int primary_address);

// Makes the addressed instrument talk and passes what it sends up to the byte sent with EOI.
QByteArray ReadLine();
// Selected device clear of the addressed instrument.
QByteArray ClearLine();
// Serial poll of the instrument at an address; the adapter answers the status byte in decimal.
QByteArray SerialPollLine(int primary_address);
// Asks for the adapter's version, a line it always answers.
QByteArray VersionLine();
// The status byte in a serial poll's answer, or nothing when the answer holds none.
std::optional<int> StatusByte(const QByteArray& answer);
// Whether a status is the read time-out the station leaves when an adapter's answer is empty.
bool IsReadTimeOut(const GpibStatus& status);

// Pulses interface clear.
QByteArray InterfaceClearLine();

// What the station relies on, set at the start of every connection, whatever a user saved in the
// adapter before:
//   ++mode 1   controller mode: the adapter is the bus's controller-in-charge, so it can pulse
//              IFC and address listeners;
//   ++auto 0   no read-after-write: the station only writes and never addresses an instrument to
//              talk;
//   ++eoi 1    EOI with the last byte the adapter sends of a data line (the station's newline);
//   ++eos 3    the adapter appends no terminator: the newline is the station's own, in the data.
// With `stop_saving` first:
//   ++savecfg 0  Prologix controllers save every setting changed by the commands above to their
//                EEPROM while saving is on, and it is on after every power-up; this turns it off
//                for the session, and is itself never saved.
// The AR488 saves nothing unless told "++savecfg", which writes its EEPROM there and then; the
// station never sends it to one.
QByteArray Setup(bool stop_saving);

}  // namespace plus_plus
