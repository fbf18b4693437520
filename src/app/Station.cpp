#include "app/Station.h"

#include "ui/station/PasswordFlows.h"
#include "ui/help/HelpCommands.h"
#include "ui/station/LoadTest.h"
#include "ui/station/RecordCommands.h"
#include "ui/station/QuarvilTest.h"

Station::Station(Dialogs& dialogs, GpibDriver& driver)
    : window_(std::make_unique<QuarvilTest>(dialogs)) {
  // The commands are children of the window and live as long as it does.
  new LoadTest(*window_, driver);
  new RecordCommands(*window_);
  new PasswordFlows(*window_);
  new HelpCommands(*window_);
}

Station::~Station() = default;

void Station::Show() {
  window_->show();
  window_->raise();
  window_->activateWindow();
}
