#include "core/bus/StandardBoardKinds.h"

#include "core/bus/LinuxGpibDriver.h"
#include "core/bus/SimulatedBoard.h"

BoardKinds StandardBoardKinds() { return {LinuxGpibBoardKind(), SimulatedBoardKind()}; }
