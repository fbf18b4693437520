#pragma once

#include "core/bus/BoardKind.h"

// The board kinds that stand for an adapter or a LAN instrument, for the board table:
//   prologix-tcp HOST[:PORT]          a Prologix GPIB-ETHERNET controller, port 1234 by default
//   prologix-serial DEVICE            a Prologix GPIB-USB controller on its USB serial port
//   ar488-serial DEVICE [BAUD]        an AR488 on a serial line, 115200 baud by default
//   scpi-socket HOST[:PORT]           a LAN instrument's raw SCPI socket, port 5025 by default
BoardKinds AdapterBoardKinds();
