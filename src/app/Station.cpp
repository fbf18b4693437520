#include "app/Station.h"

#include <QDir>
#include <utility>

#include "core/bus/BoardLocks.h"
#include "core/bus/BoardTable.h"
#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StationBus.h"
#include "core/station/StationSession.h"
#include "ui/help/HelpCommands.h"
#include "ui/station/LoadTest.h"
#include "ui/station/QuarvilTest.h"
#include "ui/station/RecordCommands.h"

Station::Station(Dialogs& dialogs, BoardKinds kinds)
    : kinds_(std::move(kinds)),
      bus_(std::make_unique<BusWorker>()),
      session_(std::make_unique<StationSession>(dialogs)),
      window_(std::make_unique<QuarvilTest>(*session_)) {
  // The commands are children of the window and live as long as it does.
  new LoadTest(*window_, *bus_);
  new RecordCommands(*window_);
  new HelpCommands(*window_);
  session_->AddStartStep([this] { return SetUpBus(); });
}

Station::~Station() = default;

void Station::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

Result<void> Station::SetUpBus() {
  const BoardTableRead read = ReadBoardTable(QString::fromLatin1(BoardTable::kFileName), kinds_);
  if (!read.ok) return Fault{read.error};
  auto bus = std::make_unique<StationBus>(read.table, kinds_,
                                          std::make_unique<GpibTrace>(QDir::currentPath()));
  bus->SetLocks(std::make_unique<BoardLocks>(QDir::currentPath()));
  bus_->Install(std::move(bus));
  window_->ShowBoardKinds(read.table);
  return {};
}
