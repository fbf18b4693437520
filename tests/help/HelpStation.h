#pragma once

#include <QApplication>
#include <QTest>
#include <QTextDocument>

#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/help/QuarvelHelp.h"
#include "ui/help/QuarvelTestHelpEdit.h"

// A started station in a temporary station directory, with the help windows reached as a user
// reaches them: the Help label, then "Edit Help".
class HelpStation {
 public:
  HelpStation() { dir.WriteStation({{"PSU-01", "VOLT 5", "OUTP ON", "Check the fuse"}}); }

  bool Start() { return station.Start(); }
  QuarvilTest& window() { return station.window(); }
  ScriptedDialogs& dialogs() { return station.dialogs; }

  void WriteGuide(const QByteArray& bytes) const {
    dir.Write(QStringLiteral("QuarvelHelp.txt"), bytes);
  }
  QByteArray Guide() const { return dir.Read(QStringLiteral("QuarvelHelp.txt")); }

  // Clicks Help and returns the viewer once it is the active window.
  QuarvelHelp* ClickHelp() {
    QTest::mouseClick(Control<ClickableLabel>(window(), "Help"), Qt::LeftButton);
    auto* viewer = Shown<QuarvelHelp>();
    return viewer != nullptr && QTest::qWaitForWindowActive(viewer) ? viewer : nullptr;
  }

  // Opens the viewer, clicks "Edit Help" and returns the editor once it is the active window.
  QuarvelTestHelpEdit* OpenEditor() {
    QuarvelHelp* viewer = ClickHelp();
    if (viewer == nullptr) return nullptr;
    QTest::mouseClick(Control<QPushButton>(viewer, "cmdEditHelp"), Qt::LeftButton);
    auto* editor = Shown<QuarvelTestHelpEdit>();
    return editor != nullptr && QTest::qWaitForWindowActive(editor) ? editor : nullptr;
  }

  // Makes the window the program's active window, as a click on it would.
  static bool Activate(QWidget* w) {
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
  }

  // Turns from the window to another one and back, as a user does.
  static bool TurnAwayAndBack(QWidget* w, QWidget* other) { return Activate(other) && Activate(w); }

  template <typename Window>
  static QList<Window*> AllShown() {
    QList<Window*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* window = qobject_cast<Window*>(w); window != nullptr && window->isVisible()) {
        found.append(window);
      }
    }
    return found;
  }

  template <typename Window>
  static Window* Shown() {
    const QList<Window*> found = AllShown<Window>();
    return found.size() == 1 ? found.front() : nullptr;
  }

  // The editor's text with its lines joined by LF, as the user sees it.
  static QString EditorText(const QuarvelTestHelpEdit* editor) {
    QString text = Control<MultiLineTextBox>(editor, "TextDisplay")->document()->toRawText();
    return text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  }

  static QStringList ListItems(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
    return items;
  }

  StationDir dir;  // first: the station is made on its folder
  RunningStation station{dir.Folder()};
};
