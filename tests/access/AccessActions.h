#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>

#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/QuarvilTest.h"

// What a person at the station does with the password controls, and how a test reads line 7.
namespace access_actions {

inline const QString kSettingsFile = QStringLiteral("CommandsParams.ini");

// Types text into box; '\b' stands for the Backspace key.
inline void Type(QWidget* box, const QString& text) {
  for (const QChar ch : text) {
    if (ch == QLatin1Char('\b')) {
      QTest::keyClick(box, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(box, QString(ch));
    }
  }
}

// The Enter key, pressed wherever the focus is.
inline void PressEnter(QuarvilTest& window) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr ? focus : &window, Qt::Key_Return);
}

inline void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton); }

// Log-in through the prompt: mode button, the password typed, Enter.
inline void LogIn(QuarvilTest& window, const QString& password) {
  Click(Control<QPushButton>(window, "cmdOperatorProgrammer"));
  Type(Control<TextBox>(window, "txtPasswordEntry"), password);
  PressEnter(window);
}

inline QStringList SettingsLines(const StationDir& dir) {
  return QString::fromLatin1(dir.Read(kSettingsFile)).split(QStringLiteral("\r\n"));
}

}  // namespace access_actions
