#pragma once

#include <QString>

#include "core/common/Result.h"

// Where a VXI-11 board is, from its line in the board table: "host=HOST [device=NAME]
// [port=PORT]". The host is a name, an IPv4 address or an IPv6 address (with or without
// brackets); the device is the gateway's interface ("gpib0", "hpib") or a LAN instrument's own
// device ("inst0"); the port, when given, is the core channel's, and the portmapper is not asked.
struct Vxi11Target {
  QString host;  // an IPv6 address without its brackets
  QString device = QStringLiteral("gpib0");
  quint16 port = 0;  // 0: ask the host's portmapper

  // A LAN instrument ("inst0", "inst1", ...) is its own device: the slot's primary address is
  // not used, and there is no bus behind it.
  bool IsLanInstrument() const;
  // The link's device name for an instrument at a primary address: "gpib0,5", or "inst0".
  QString LinkName(int address) const;
  // For notes and tooltips: "192.168.1.40, device gpib0" and ", port 1024" when given.
  QString Where() const;
};

// Reads the text after the kind's name: the target, or what is wrong with the text, for the board
// table's message.
Result<Vxi11Target> ParseVxi11Target(const QString& args);
