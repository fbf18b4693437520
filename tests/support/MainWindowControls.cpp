#include "support/MainWindowControls.h"

#include <QTest>

#include "ui/station/QuarvilTest.h"

namespace {

template <typename Control>
Control* Named(const QuarvilTest& window, const char* name) {
  auto* control = window.findChild<Control*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
  if (control == nullptr) qFatal("The main window has no control %s", name);
  return control;
}

}  // namespace

MainWindowControls::MainWindowControls(const QuarvilTest& window)
    : ReadingsList(Named<QListWidget>(window, "ReadingsList")),
      ChkInt1(Named<QCheckBox>(window, "ChkInt1")),
      ChkInt2(Named<QCheckBox>(window, "ChkInt2")),
      ChkInt3(Named<QCheckBox>(window, "ChkInt3")),
      Label4(Named<QLabel>(window, "Label4")),
      Label9(Named<QLabel>(window, "Label9")),
      txtBI1(Named<TextBox>(window, "txtBI1")),
      txtBI2(Named<TextBox>(window, "txtBI2")),
      txtBI3(Named<TextBox>(window, "txtBI3")),
      txtPA1(Named<TextBox>(window, "txtPA1")),
      txtPA2(Named<TextBox>(window, "txtPA2")),
      txtPA3(Named<TextBox>(window, "txtPA3")),
      txtCommand{Named<TextBox>(window, "txtCommand(0)"), Named<TextBox>(window, "txtCommand(1)")},
      cmdLoadTest(Named<QPushButton>(window, "cmdLoadTest")),
      cmdAddFind(Named<QPushButton>(window, "cmdAddFind")),
      cmdDelete(Named<QPushButton>(window, "cmdDelete")),
      lstTestIDs(Named<SortedListBox>(window, "lstTestIDs")),
      txtTestId(Named<TextBox>(window, "txtTestId")),
      cmdOperatorProgrammer(Named<QPushButton>(window, "cmdOperatorProgrammer")),
      cmdChangePassword(Named<QPushButton>(window, "cmdChangePassword")),
      txtPassword(Named<TextBox>(window, "txtPassword")),
      txtPasswordEntry(Named<TextBox>(window, "txtPasswordEntry")),
      txtTestInstructions(Named<MultiLineTextBox>(window, "txtTestInstructions")),
      cmdEnterPassword(Named<QPushButton>(window, "cmdEnterPassword")),
      chkCardInstalled(Named<QCheckBox>(window, "chkCardInstalled")),
      Help(Named<ClickableLabel>(window, "Help")),
      About(Named<ClickableLabel>(window, "About")),
      ChkProgStarted(Named<QCheckBox>(window, "ChkProgStarted")) {}
