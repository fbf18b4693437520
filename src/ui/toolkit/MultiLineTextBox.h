#pragma once

#include <QPlainTextEdit>

// A multi-line text box with a typing limit. Locked means read-only but still focusable and
// scrollable. Text set by the program is never cut to the limit. Held means read-only too, for as
// long as the box shows a text that it cannot take edits to, whatever the lock says.
class MultiLineTextBox : public QPlainTextEdit {
  Q_OBJECT
 public:
  using QPlainTextEdit::QPlainTextEdit;

  void SetMaxLength(int max_length) { max_length_ = max_length; }
  void SetLocked(bool locked);
  bool IsLocked() const { return locked_; }
  void SetHeld(bool held);
  bool IsHeld() const { return held_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  int RoomLeft() const;

  int max_length_ = 0;  // 0: no limit
  bool locked_ = false;
  bool held_ = false;
};
