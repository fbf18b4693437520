#include "ui/station/RecordCommands.h"

#include "ui/station/QuarvilTest.h"
#include "ui/station/TestListClicks.h"

RecordCommands::RecordCommands(QuarvilTest& window)
    : QObject(&window),
      list_(window.lstTestIDs),
      commands_(window.datCommands, window.datCommandsChk, window.dialogs(), list_, this) {
  auto* clicks = new TestListClicks(window.lstTestIDs);
  connect(clicks, &TestListClicks::Clicked, &commands_, &TestCommands::SelectTest);
  connect(window.cmdAddFind, &QPushButton::clicked, &commands_, &TestCommands::AddOrFindTest);
  connect(window.cmdDelete, &QPushButton::clicked, &commands_, &TestCommands::DeleteTest);
  connect(&window, &QuarvilTest::RecordStoreOpened, &commands_, &TestCommands::WatchLibrary);
}
