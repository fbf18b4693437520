#include "core/bus/StandardBoardKinds.h"

#include "core/bus/LinuxGpibDriver.h"
#include "core/bus/SimulatedBoard.h"
#include "core/bus/vxi11/Vxi11Kind.h"

BoardKinds StandardBoardKinds(const BoardWaits& waits) {
  return {
      LinuxGpibBoardKind(),
      SimulatedBoardKind(),
      PrologixTcpKind(waits.adapters),
      PrologixSerialKind(waits.adapters),
      Ar488SerialKind(waits.adapters),
      ScpiSocketKind(waits.adapters),
      Vxi11BoardKind(waits.vxi11),
  };
}
