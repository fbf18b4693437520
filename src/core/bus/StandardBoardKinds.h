#pragma once

#include "core/bus/BoardKind.h"

// Every kind of board the board table can name. linux-gpib must be among them: it serves the
// boards the table does not list.
BoardKinds StandardBoardKinds();
