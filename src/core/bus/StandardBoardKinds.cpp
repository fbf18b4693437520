#include "core/bus/StandardBoardKinds.h"

#include "core/bus/LinuxGpibDriver.h"
#include "core/bus/SimulatedBoard.h"
#include "core/bus/adapters/AdapterKinds.h"
#include "core/bus/vxi11/Vxi11Kind.h"

BoardKinds StandardBoardKinds() {
  BoardKinds kinds{LinuxGpibBoardKind(), SimulatedBoardKind()};
  for (BoardKind& adapter : AdapterBoardKinds()) kinds.push_back(std::move(adapter));
  kinds.push_back(Vxi11BoardKind());
  return kinds;
}
