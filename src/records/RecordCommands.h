#pragma once

#include <QObject>

class QuarvilTest;


// Runs the test list, Add/Find and Delete of the main window.
class RecordCommands : public QObject {
  Q_OBJECT
 public:
  RecordCommands(QuarvilTest& window);

 private:
  QuarvilTest& window_;
};
