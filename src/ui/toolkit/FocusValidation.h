#pragma once

#include <QHash>
#include <QObject>
#include <functional>

class QWidget;

// Validation with cancel: runs a control's check when the focus is about to leave it, through a
// mouse press on another control of its window that would take the focus (also while that window
// is not the active one: the control still holds its window's focus), through Tab or Backtab, or,
// from a button or check box, through the arrow keys, which hand the focus on too. When the check
// refuses, the press or key is swallowed, so the focus stays and the action it would have started
// (a button's click included) does not happen. Presses on labels, which never take the focus, and
// the closing of a window run no check.
class FocusValidation : public QObject {
  Q_OBJECT
 public:
  // The check returns true to let the focus go.
  static void Attach(QWidget* control, std::function<bool()> check);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FocusValidation() = default;
  static FocusValidation& Instance();

  bool LetFocusGo(QWidget* control);
  QWidget* CheckedFocusOf(const QObject* native_window) const;
  bool IsFocusMovingPress(QWidget* target, QWidget* focus) const;

  QHash<QWidget*, std::function<bool()>> checks_;
  bool checking_ = false;
};
