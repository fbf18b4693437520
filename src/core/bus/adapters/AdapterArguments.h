#pragma once

#include <QString>

#include "core/common/Result.h"

// The arguments of an adapter's line in the board table, read and checked. Each Parse function
// gives the value, or what is wrong with the text, for the table's message.

// Where a network adapter or LAN instrument is: "HOST" or "HOST:PORT", the host a name, an IPv4
// address, or an IPv6 address in brackets ("[fe80::1]:1234").
struct NetworkAddress {
  QString host;  // an IPv6 address without its brackets
  quint16 port = 0;
};

Result<NetworkAddress> ParseNetworkAddress(const QString& kind, const QString& args,
                                           quint16 default_port);

// A serial device by its full path, and for adapters that need one, a baud rate after it.
struct SerialLine {
  QString device;
  qint32 baud_rate = 0;
};

Result<SerialLine> ParseSerialLine(const QString& kind, const QString& args, bool takes_baud_rate,
                                   qint32 default_baud_rate);
