#include "core/bus/vxi11/Vxi11Kind.h"

#include <memory>

#include "core/bus/vxi11/Vxi11Driver.h"

BoardKind Vxi11BoardKind(const Vxi11Waits& waits) {
  BoardKind kind;
  kind.name = QStringLiteral("vxi11");
  kind.read = [waits](const QString& args) -> Result<BoardSetup> {
    ASSIGN_OR_RETURN(const Vxi11Target target, ParseVxi11Target(args));
    return BoardSetup{[target, waits](int board) -> std::unique_ptr<GpibDriver> {
                        return std::make_unique<Vxi11Driver>(board, target, waits);
                      },
                      target.IsLanInstrument()
                          ? target.Where() + QStringLiteral("; the primary address is not used")
                          : target.Where()};
  };
  return kind;
}
