#pragma once

#include <QObject>

class QPushButton;
class QWidget;

// Enter presses the window's default button and Esc its cancel button, wherever the focus is in
// the window and wherever the button lies, also outside the visible area. The default flag is the
// button's own (QPushButton::isDefault) and may be set and cleared while the program runs.
class WindowKeys : public QObject {
  Q_OBJECT
 public:
  static void Install(QWidget* window);
  static void SetCancelButton(QPushButton* button);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit WindowKeys(QWidget* window);
  QPushButton* FindButton(bool cancel) const;

  QWidget* window_;
};
