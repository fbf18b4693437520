#pragma once

#include <QObject>
#include <functional>

class AccessModel;
class Dialogs;
class QLabel;
class QPushButton;
class TextBox;

// The main window's controls of the access mode and the password prompt.
struct PasswordControls {
  QPushButton* mode_button;      // Operator / Programmer
  QPushButton* enter_command;    // the hidden Enter command
  QPushButton* change_password;  // Change Password
  TextBox* password;             // the password box
  TextBox* entry;                // the password entry box
  QLabel* prompt;                // "Please Enter Password"
};

// Connects the mode button, the two password boxes, the hidden Enter command and Change Password
// to the access model, and shows after each event what the model says: the boxes and the prompt
// label, the focus, whether Enter is armed, the layout when the mode changed, and what failed.
class PasswordFlows : public QObject {
  Q_OBJECT
 public:
  PasswordFlows(const PasswordControls& controls, AccessModel& model, Dialogs& dialogs,
                std::function<void()> render_mode, QObject* parent);

 private:
  void Forward(int event);
  void Render();

  PasswordControls controls_;
  AccessModel& model_;
  Dialogs& dialogs_;
  std::function<void()> render_mode_;
};
