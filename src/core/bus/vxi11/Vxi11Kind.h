#pragma once

#include "core/bus/BoardKind.h"
#include "core/bus/vxi11/Vxi11Channel.h"

// The board kind of VXI-11 hosts, for the board table:
//   vxi11 host=HOST [device=NAME] [port=PORT]
// a LAN/GPIB gateway's interface (device gpib0 by default) or a LAN instrument (device inst0),
// its core channel found through the host's portmapper unless port= gives it.
BoardKind Vxi11BoardKind(const Vxi11Waits& waits = {});
