#include "ui/help/HelpActivation.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

HelpActivation::HelpActivation(QWidget* window) : window_(window) {
  // Where the window system does not give the activation back after a box (it may leave no
  // window active), the next activation of another window of the program ends the loan, so that
  // turning to that window and back counts again.
  QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, window, [this](QWindow* focus) {
    if (focus != nullptr && focus->modality() == Qt::NonModal && focus != window_->windowHandle()) {
      lent_to_box_ = false;
    }
  });
}

bool HelpActivation::Activates(const QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate) {
    lent_to_box_ = QGuiApplication::modalWindow() != nullptr;
    return false;
  }
  if (event->type() != QEvent::WindowActivate) return false;
  if (lent_to_box_) {
    lent_to_box_ = false;
    return false;
  }
  return true;
}
