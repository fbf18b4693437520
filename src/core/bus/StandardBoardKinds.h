#pragma once

#include "core/bus/BoardKind.h"
#include "core/bus/adapters/AdapterKinds.h"
#include "core/bus/vxi11/Vxi11Channel.h"

// How long the boards that talk to an adapter or a gateway wait for it. The station's boards wait
// the defaults; the tests shorten them.
struct BoardWaits {
  AdapterWaits adapters;
  Vxi11Waits vxi11;
};

// Every kind of board the board table can name: the one list. linux-gpib must be among them: it
// serves the boards the table does not list.
BoardKinds StandardBoardKinds(const BoardWaits& waits = {});
