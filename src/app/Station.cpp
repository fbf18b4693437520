#include "app/Station.h"

#include <QDir>
#include <utility>

#include "core/bus/BoardTable.h"
#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StationBus.h"
#include "ui/help/HelpCommands.h"
#include "ui/station/BoardTooltips.h"
#include "ui/station/LoadTest.h"
#include "ui/station/PasswordFlows.h"
#include "ui/station/QuarvilTest.h"
#include "ui/station/RecordCommands.h"

Station::Station(Dialogs& dialogs, BoardKinds kinds)
    : kinds_(std::move(kinds)),
      bus_(std::make_unique<BusWorker>()),
      window_(std::make_unique<QuarvilTest>(dialogs)) {
  // The commands are children of the window and live as long as it does.
  new LoadTest(*window_, *bus_);
  new RecordCommands(*window_);
  new PasswordFlows(*window_);
  new HelpCommands(*window_);
  window_->AddStartupStep([this] { SetUpBus(); });
}

Station::~Station() = default;

void Station::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void Station::SetUpBus() {
  const BoardTableRead read = ReadBoardTable(QString::fromLatin1(BoardTable::kFileName), kinds_);
  if (!read.ok) throw StartupError(read.error);
  bus_->Install(std::make_unique<StationBus>(read.table, kinds_,
                                             std::make_unique<GpibTrace>(QDir::currentPath())));
  new BoardTooltips(*window_, read.table);
}
