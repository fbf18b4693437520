#include "ui/help/HelpCommands.h"

#include <utility>

#include "core/common/Dialogs.h"
#include "core/help/AboutMessage.h"
#include "core/help/HelpFiles.h"
#include "core/text/TextFile.h"
#include "ui/help/QuarvelHelp.h"
#include "ui/help/QuarvelTestHelpEdit.h"
#include "ui/station/QuarvilTest.h"

HelpCommands::HelpCommands(QuarvilTest& window, Dialogs& dialogs, StationFolder station)
    : window_(window), dialogs_(dialogs), station_(std::move(station)) {
  connect(&window_, &QuarvilTest::HelpClicked, this, &HelpCommands::ShowHelp);
  connect(&window_, &QuarvilTest::AboutClicked, this, &HelpCommands::ShowAbout);
}

// The help windows have no parent, so that they stay when the main window closes; they go with
// the station.
HelpCommands::~HelpCommands() {
  delete editor_.data();
  delete viewer_.data();
}

void HelpCommands::ShowHelp() {
  const Result<void> written = WriteHelpTopicFile(station_);
  if (!written) {
    dialogs_.MessageBox(written.Error(), QStringLiteral("Help"), MessageButtons::Ok,
                        MessageIcon::Exclamation);
  }
  if (viewer_.isNull()) {
    viewer_ = new QuarvelHelp(dialogs_, station_);
    viewer_->setAttribute(Qt::WA_DeleteOnClose);
    viewer_->setWindowIcon(window_.windowIcon());
    connect(viewer_, &QuarvelHelp::EditHelpRequested, this, &HelpCommands::ShowEditor);
  }
  BringForward(viewer_);
}

void HelpCommands::ShowEditor() {
  if (editor_.isNull()) {
    editor_ = new QuarvelTestHelpEdit(dialogs_, station_);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    editor_->setWindowIcon(window_.windowIcon());
  }
  BringForward(editor_);
}

void HelpCommands::BringForward(QWidget* help_window) {
  help_window->setWindowState(help_window->windowState() & ~Qt::WindowMinimized);
  help_window->show();
  help_window->raise();
  help_window->activateWindow();
}

void HelpCommands::ShowAbout() {
  const Result<QByteArray> file =
      ReadWholeFile(station_.File(kProjectDescriptionFileName), kProjectDescriptionMaxBytes);
  if (!file) {
    dialogs_.MessageBox(QStringLiteral("The About box cannot be shown. ") + file.Error(), QString(),
                        MessageButtons::Ok, MessageIcon::Exclamation);
    return;
  }
  const AboutMessage message = BuildAboutMessage(*file);
  dialogs_.MessageBox(AboutBoxText(message.text), message.title, MessageButtons::Ok,
                      MessageIcon::None);
}
