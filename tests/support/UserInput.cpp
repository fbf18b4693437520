#include "support/UserInput.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

void ClickAsUser(QWidget* control) {
  QWidget* window = control->window();
  const QPoint at = control->mapTo(window, control->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}
