#include "app/FocusValidation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>
#include <QWidget>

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
  self.checks_.insert(control, std::move(check));
  QObject::connect(control, &QObject::destroyed, &self,
                   [control] { Instance().checks_.remove(control); });
}

bool FocusValidation::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  if (checking_ || (type != QEvent::KeyPress && !press)) return false;
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr || !checks_.contains(focus)) return false;

  if (type == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool moves = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    return moves && watched == focus && !LetFocusGo(focus);
  }
  // Qt gives the focus to a pressed widget before the press reaches it, so the press is caught
  // where the window system delivers it: at the native window, before any widget sees it.
  if (!watched->isWindowType()) return false;
  QWidget* window = focus->window();
  if (window->windowHandle() != watched) return false;
  const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
  QWidget* target = window->childAt(at);
  return target != nullptr && IsFocusMovingPress(target, focus) && !LetFocusGo(focus);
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
