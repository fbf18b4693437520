#pragma once

#include <QObject>

class QuarvilTest;


// Runs the Help and About labels of the main window.
class HelpCommands : public QObject {
  Q_OBJECT
 public:
  HelpCommands(QuarvilTest& window);

 private:
  QuarvilTest& window_;
};
