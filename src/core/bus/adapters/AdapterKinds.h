#pragma once

#include "core/bus/BoardKind.h"

// How long the adapter boards wait for their adapters. The station's boards wait the defaults;
// the tests shorten them.
struct AdapterWaits {
  // The most an open of the link or a write to it takes: linux-gpib's default time-out (T3s).
  int timeout_ms = 3000;
  // An AR488 on an Arduino Uno, Nano or Mega restarts when its port is opened (the port's DTR
  // line resets the board) and runs its firmware after the boot loader's wait of up to two
  // seconds: what reaches it before then is lost or, worse, half read. Its board waits this long
  // after opening the port.
  int ar488_start_ms = 2500;
};

// The board kinds that stand for an adapter or a LAN instrument, for the board table.
// "prologix-tcp HOST[:PORT]": a Prologix GPIB-ETHERNET controller, port 1234 by default.
BoardKind PrologixTcpKind(const AdapterWaits& waits = {});
// "prologix-serial DEVICE": a Prologix GPIB-USB controller on its USB serial port.
BoardKind PrologixSerialKind(const AdapterWaits& waits = {});
// "ar488-serial DEVICE [BAUD]": an AR488 on a serial line, 115200 baud by default.
BoardKind Ar488SerialKind(const AdapterWaits& waits = {});
// "scpi-socket HOST[:PORT]": a LAN instrument's raw SCPI socket, port 5025 by default.
BoardKind ScpiSocketKind(const AdapterWaits& waits = {});
