#include "app/Station.h"

#include <QCursor>
#include <QGuiApplication>
#include <utility>

#include "core/bus/BoardLocks.h"
#include "core/bus/BoardTable.h"
#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StationBus.h"
#include "core/common/Dialogs.h"
#include "core/records/StoreThread.h"
#include "core/station/StationSession.h"
#include "ui/help/HelpCommands.h"
#include "ui/station/LoadTest.h"
#include "ui/station/QuarvilTest.h"
#include "ui/station/RecordCommands.h"

Station::Station(Dialogs& dialogs, BoardKinds kinds, StationFolder folder)
    : kinds_(std::move(kinds)),
      folder_(std::move(folder)),
      bus_(std::make_unique<BusWorker>()),
      session_(std::make_unique<StationSession>(folder_)),
      window_(std::make_unique<QuarvilTest>(*session_, dialogs)),
      load_(std::make_unique<LoadTest>(*window_, *bus_, dialogs, *session_)),
      records_(std::make_unique<RecordCommands>(*window_, *session_, dialogs)),
      help_(std::make_unique<HelpCommands>(*window_, dialogs, folder_)) {
  session_->AddStartStep([this] { return SetUpBus(); });
  QObject::connect(session_.get(), &StationSession::Told, window_.get(),
                   [&dialogs](const QString& message, const QString& title) {
                     dialogs.MessageBox(message, title, MessageButtons::Ok,
                                        MessageIcon::Exclamation);
                   });
  // While the record store keeps the station waiting, the pointer shows it over every window; the
  // clicks and keys meanwhile are dropped by the store's wait.
  QObject::connect(&session_->Store(), &StoreThread::Busy, window_.get(), [](bool busy) {
    if (busy) {
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    } else {
      QGuiApplication::restoreOverrideCursor();
    }
  });
}

Station::~Station() = default;

void Station::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}

Result<void> Station::SetUpBus() {
  ASSIGN_OR_RETURN(const BoardTable table,
                   ReadBoardTable(folder_.File(BoardTable::kFileName), kinds_));
  auto bus =
      std::make_unique<StationBus>(table, kinds_, std::make_unique<GpibTrace>(folder_.Path()));
  bus->SetLocks(std::make_unique<BoardLocks>(folder_.Path()));
  bus_->Install(std::move(bus));
  window_->ShowBoardKinds(table);
  return {};
}
