#pragma once

#include <QObject>

class QuarvilTest;


// Runs the mode button, the log-in and the password change of the main window.
class PasswordFlows : public QObject {
  Q_OBJECT
 public:
  PasswordFlows(QuarvilTest& window);

 private:
  QuarvilTest& window_;
};
