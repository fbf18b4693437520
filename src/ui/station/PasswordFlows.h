#pragma once

#include <QObject>

class QuarvilTest;
class QWidget;

// Runs the mode button, the log-in and the password change of the main window. The window's
// controls hold the whole state: the mode is the mode button's caption, the prompt is the shown
// entry or password box with Label9, and the Enter key is armed by the default flag of the hidden
// cmdEnterPassword. Refusals are silent.
class PasswordFlows : public QObject {
  Q_OBJECT
 public:
  explicit PasswordFlows(QuarvilTest& window);

 private:
  void ModeButtonClicked();
  void EnterCommand();
  void EntryClicked();
  void PasswordBoxClicked();
  void ChangePasswordClicked();

  void HidePrompt(QWidget* box);
  void FinishChange();
  void SetEnterArmed(bool armed);

  QuarvilTest& window_;
};
