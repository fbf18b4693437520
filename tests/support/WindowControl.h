#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <array>

#include "ui/station/InterfaceSlot.h"
#include "ui/toolkit/Clickable.h"
#include "ui/toolkit/MultiLineTextBox.h"
#include "ui/toolkit/SortedListBox.h"

// A control of a window, found by the object name the window gives it, where a test works it as
// a user would; the window keeps its controls to itself. A control that is not there stops the
// test program with the window, the kind and the name: Qt Test cannot end a test function from
// inside a helper, and going on with no control would only crash later without the name.
template <typename T>
T* Control(const QWidget& window, const QString& name) {
  auto* control = window.findChild<T*>(name);
  if (control == nullptr) {
    qFatal("%s has no %s named %s", window.metaObject()->className(),
           T::staticMetaObject.className(), qPrintable(name));
  }
  return control;
}

template <typename T>
T* Control(const QWidget& window, const char* name) {
  return Control<T>(window, QString::fromLatin1(name));
}

// The same, for a window the test holds by its pointer (a window the station opened itself).
template <typename T>
T* Control(const QWidget* window, const char* name) {
  if (window == nullptr) qFatal("no window to find %s in", name);
  return Control<T>(*window, name);
}

// The main window's three interface columns, left to right, by their controls' names.
inline std::array<InterfaceSlot, 3> InterfaceSlots(const QWidget& window) {
  const auto slot = [&window](int number, const char* box, const char* index, const char* address) {
    return InterfaceSlot{number, Control<QCheckBox>(window, box), Control<TextBox>(window, index),
                         Control<TextBox>(window, address)};
  };
  return {slot(1, "ChkInt1", "txtBI1", "txtPA1"), slot(2, "ChkInt2", "txtBI2", "txtPA2"),
          slot(3, "ChkInt3", "txtBI3", "txtPA3")};
}
