#include "ui/station/RecordCommands.h"

#include "ui/station/QuarvilTest.h"

RecordCommands::RecordCommands(QuarvilTest& window)
    : QObject(&window),
      commands_(window.Session().datCommands, window.Session().datCommandsChk, window.dialogs(),
                window.TestList(), this) {
  connect(&window, &QuarvilTest::TestChosen, &commands_, &TestCommands::SelectTest);
  connect(&window, &QuarvilTest::AddFindClicked, &commands_, &TestCommands::AddOrFindTest);
  connect(&window, &QuarvilTest::DeleteClicked, &commands_, &TestCommands::DeleteTest);
  connect(&window.Session(), &StationSession::RecordStoreOpened, &commands_,
          &TestCommands::WatchLibrary);
}
