#include "ui/toolkit/FocusValidation.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

FocusValidation& FocusValidation::Instance() {
  static auto* instance = [] {
    auto* filter = new FocusValidation;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
    return filter;
  }();
  return *instance;
}

void FocusValidation::Attach(QWidget* control, std::function<bool()> check) {
  FocusValidation& self = Instance();
  self.checks_.insert(control, check);
  QObject::connect(control, &QObject::destroyed, &self,
                   [control] { Instance().checks_.remove(control); });
}

namespace {

// Tab and Backtab move the focus from any control; a button or check box also hands it on with the
// four arrow keys.
bool IsFocusMovingKey(const QWidget* focus, int key) {
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;
  const bool arrow =
      key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
  return arrow && qobject_cast<const QAbstractButton*>(focus) != nullptr;
}

}  // namespace

bool FocusValidation::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (checking_ || (type != QEvent::KeyPress && !press)) return false;

  if (type == QEvent::KeyPress) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || watched != focus || !checks_.contains(focus)) return false;
    return IsFocusMovingKey(focus, static_cast<QKeyEvent*>(event)->key()) && !LetFocusGo(focus);
  }
  // Qt gives the focus to a pressed widget before the press reaches it, so the press is caught
  // where the window system delivers it: at the native window, before any widget sees it.
  if (!watched->isWindowType()) return false;
  QWidget* focus = CheckedFocusOf(watched);
  if (focus == nullptr) return false;
  const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
  QWidget* target = focus->window()->childAt(at);
  return target != nullptr && IsFocusMovingPress(target, focus) && !LetFocusGo(focus);
}

// The control with a check that holds the focus of the window behind native_window. A window that
// is not the active one keeps its focus control, and a press into it moves the focus from there.
QWidget* FocusValidation::CheckedFocusOf(const QObject* native_window) const {
  for (auto it = checks_.cbegin(); it != checks_.cend(); ++it) {
    QWidget* control = it.key();
    QWidget* window = control->window();
    if (window->windowHandle() == native_window && window->focusWidget() == control &&
        control->isVisible() && control->isEnabled()) {
      return control;
    }
  }
  return nullptr;
}

bool FocusValidation::LetFocusGo(QWidget* control) {
  checking_ = true;
  const bool ok = checks_.value(control)();
  checking_ = false;
  return ok;
}

bool FocusValidation::IsFocusMovingPress(QWidget* target, QWidget* focus) const {
  if (target->window() != focus->window()) return false;
  // The control that a press takes the focus to: the pressed widget or the nearest enabled
  // ancestor that accepts focus by click (a list's viewport gives it to the list).
  for (QWidget* w = target; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
    if (!w->isEnabled() || !(w->focusPolicy() & Qt::ClickFocus)) continue;
    QWidget* taker = w->focusProxy() != nullptr ? w->focusProxy() : w;
    return taker != focus && !focus->isAncestorOf(taker);
  }
  return false;
}
