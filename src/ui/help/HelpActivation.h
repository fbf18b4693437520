#pragma once

class QEvent;
class QWidget;

// Tells which of a help window's WindowActivate events start the window's activation handler.
// Every one does, except the activation that only comes back to the window when a modal box of
// the program closes: the handlers themselves show boxes (a guide too large to open), and
// answering those on the returning activation would show the box again, endlessly.
class HelpActivation {
 public:
  explicit HelpActivation(QWidget* window);

  // Call with every event of the window; true when the activation handler should run.
  bool Activates(const QEvent* event);

 private:
  QWidget* window_;
  bool lent_to_box_ = false;
};
