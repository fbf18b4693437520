#include "core/bus/BusLinks.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/vxi11/Vxi11Kind.h"

extern "C" __attribute__((visibility("default"))) void quarvel_bus_link_kinds(
    const BoardWaits* waits, BoardKinds* kinds) {
  *kinds = {PrologixTcpKind(waits->adapters), PrologixSerialKind(waits->adapters),
            Ar488SerialKind(waits->adapters), ScpiSocketKind(waits->adapters),
            Vxi11BoardKind(waits->vxi11)};
}
