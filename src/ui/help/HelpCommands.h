#pragma once

#include <QObject>
#include <QPointer>

#include "core/common/StationFolder.h"

class Dialogs;
class QuarvilTest;
class QuarvelHelp;
class QuarvelTestHelpEdit;
class QWidget;

// Runs the Help and About labels of the main window, and opens the help viewer and the help
// editor. Both are windows of their own beside the main window, each made at its first showing
// and gone when the user closes it; either can stay open without the other.
class HelpCommands : public QObject {
  Q_OBJECT
 public:
  HelpCommands(QuarvilTest& window, Dialogs& dialogs, StationFolder station);
  ~HelpCommands() override;

  // Click on Help: writes the help topic file and shows the viewer.
  void ShowHelp();
  // Click on "Edit Help" in the viewer.
  void ShowEditor();
  // Click on About: the About box, built from the project description file.
  void ShowAbout();

 private:
  void BringForward(QWidget* help_window);

  QuarvilTest& window_;
  Dialogs& dialogs_;
  StationFolder station_;
  QPointer<QuarvelHelp> viewer_;
  QPointer<QuarvelTestHelpEdit> editor_;
};
