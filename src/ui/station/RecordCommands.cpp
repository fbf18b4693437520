#include "ui/station/RecordCommands.h"

#include "ui/station/QuarvilTest.h"

RecordCommands::RecordCommands(QuarvilTest& window, StationSession& session, Dialogs& dialogs)
    : boxes_(dialogs),
      commands_(session.datCommands(), session.datCommandsChk(), boxes_, window.TestList(), this) {
  connect(&window, &QuarvilTest::TestChosen, &commands_, &RecordCatalog::SelectTest);
  connect(&window, &QuarvilTest::AddFindClicked, &commands_, &RecordCatalog::AddOrFindTest);
  connect(&window, &QuarvilTest::DeleteClicked, &commands_, &RecordCatalog::DeleteTest);
  connect(&session, &StationSession::RecordStoreOpened, &commands_, &RecordCatalog::WatchLibrary);
}
