#include "core/bus/StandardBoardKinds.h"

#include <iterator>

#include "core/bus/BusLinks.h"
#include "core/bus/LinuxGpibDriver.h"
#include "core/bus/SimulatedBoard.h"

BoardKinds StandardBoardKinds(const BoardWaits& waits) {
  BoardKinds kinds{LinuxGpibBoardKind(), SimulatedBoardKind()};
  BoardKinds linked = BusLinkKinds(waits);
  kinds.insert(kinds.end(), std::make_move_iterator(linked.begin()),
               std::make_move_iterator(linked.end()));
  return kinds;
}
