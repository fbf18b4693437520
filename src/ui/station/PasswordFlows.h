#pragma once

#include <QObject>

class AccessModel;
class QuarvilTest;

// Connects the mode button, the two password boxes, the hidden Enter command and Change Password
// to the access model, and shows after each event what the model says: the boxes and the prompt
// label, the focus, whether Enter is armed, the layout when the mode changed, and what failed.
class PasswordFlows : public QObject {
  Q_OBJECT
 public:
  explicit PasswordFlows(QuarvilTest& window);

 private:
  void Forward(int event);
  void Render();

  QuarvilTest& window_;
  AccessModel& model_;
};
