#include "ui/toolkit/WindowKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

namespace {
constexpr const char* kCancelProperty = "quarvelCancelButton";
}

WindowKeys::WindowKeys(QWidget* window) : QObject(window), window_(window) {
  qApp->installEventFilter(this);
}

void WindowKeys::Install(QWidget* window) { new WindowKeys(window); }

void WindowKeys::SetCancelButton(QPushButton* button) {
  button->setProperty(kCancelProperty, true);
}

QPushButton* WindowKeys::FindButton(bool cancel) const {
  const auto buttons = window_->findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    const bool match = cancel ? button->property(kCancelProperty).toBool() : button->isDefault();
    if (match && button->isEnabled()) return button;
  }
  return nullptr;
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  if (static_cast<QWidget*>(watched)->window() != window_) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & ~Qt::KeypadModifier) return false;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  const bool escape = key->key() == Qt::Key_Escape;
  if (!enter && !escape) return false;
  QPushButton* button = FindButton(escape);
  if (button == nullptr) return false;
  button->click();
  return true;
}
