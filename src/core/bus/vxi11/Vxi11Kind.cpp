#include "core/bus/vxi11/Vxi11Kind.h"

#include <memory>

#include "core/bus/vxi11/Vxi11Driver.h"

BoardKind Vxi11BoardKind(const Vxi11Waits& waits) {
  BoardKind kind;
  kind.name = QStringLiteral("vxi11");
  kind.check = [](const QString& args) {
    Vxi11Target target;
    return ParseVxi11Target(args, &target);
  };
  kind.make = [waits](int board, const QString& args) -> std::unique_ptr<GpibDriver> {
    Vxi11Target target;
    ParseVxi11Target(args, &target);
    return std::make_unique<Vxi11Driver>(board, target, waits);
  };
  kind.slot_note = [](const QString& args) {
    Vxi11Target target;
    ParseVxi11Target(args, &target);
    return target.IsLanInstrument()
               ? target.Where() + QStringLiteral("; the primary address is not used")
               : target.Where();
  };
  return kind;
}
