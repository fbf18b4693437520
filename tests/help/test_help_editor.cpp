#include <QPointer>
#include <QTest>
#include <QTimer>

#include "GuideBytes.h"
#include "HelpStation.h"
#include "support/ScriptedDialogs.h"
#include "ui/toolkit/QtDialogs.h"

namespace {

const QString kTooLarge = QStringLiteral("The file is too large to open.");

}  // namespace

// What only the help editor's window shows: the guide's text in the text box and its lock, the
// refused character selected, the title, activation, Esc, and closing the window. What the editor
// decides is tested on its core (test_guide_editing).
class HelpEditorTest : public QObject {
  Q_OBJECT
 private slots:
  void RefusedGuideLocksTheText_data();
  void RefusedGuideLocksTheText();
  void RefusalIsShownOnceWhenTheBoxHandsActivationBack();
  void SaveRoundTrip_data();
  void SaveRoundTrip();
  void CaptionsBeforeAndAfterSave();
  void EscSavesFromAnyControl_data();
  void EscSavesFromAnyControl();
  void ActivationKeepsUnsavedEditsAndReloadsOtherwise();
  void ClosingWithUnsavedEditsAsks_data();
  void ClosingWithUnsavedEditsAsks();
  void CharacterOutsideCodePage_data();
  void CharacterOutsideCodePage();
};

void HelpEditorTest::RefusedGuideLocksTheText_data() {
  QTest::addColumn<bool>("loaded_before");
  QTest::newRow("refused at the first activation") << false;
  QTest::newRow("grown too large after a load") << true;
}

void HelpEditorTest::RefusedGuideLocksTheText() {
  QFETCH(bool, loaded_before);
  HelpStation help;
  const QByteArray large = GuideOfSize(65001);
  help.WriteGuide(loaded_before ? QByteArray("Small guide\r\n") : large);
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QuarvelHelp* viewer = HelpStation::Shown<QuarvelHelp>();
  const QString held = loaded_before ? QStringLiteral("Small guide") : QString();
  if (loaded_before) {
    QVERIFY(!Control<MultiLineTextBox>(editor, "TextDisplay")->IsLocked());
    help.WriteGuide(large);
    QVERIFY(HelpStation::TurnAwayAndBack(editor, viewer));
  }
  // The viewer lists a guide the editor refuses.
  QString text = QString::fromLatin1(large);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QCOMPARE(HelpStation::ListItems(Control<QListWidget>(viewer, "lstHelp")),
           text.split(QLatin1Char('\n')));
  QCOMPARE(help.dialogs().messages.size(), 1);
  QCOMPARE(help.dialogs().messages[0].text, kTooLarge);
  QCOMPARE(HelpStation::EditorText(editor), held);  // the text keeps what it held
  QVERIFY(Control<MultiLineTextBox>(editor, "TextDisplay")->IsLocked());
  QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit  QuarvelHelp.txt"));
  QCOMPARE(Control<QLabel>(editor, "lblCurrentFile")->text(), QStringLiteral("QuarvelHelp.txt"));

  // Save and Esc both reach the refusal.
  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  QTest::keyClick(Control<MultiLineTextBox>(editor, "TextDisplay"), Qt::Key_Escape);
  QCOMPARE(help.Guide(), large);
  QCOMPARE(help.dialogs().messages.size(), 3);
  QVERIFY(help.dialogs().messages[1].text.contains(QStringLiteral("Nothing was saved")));
  QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit  QuarvelHelp.txt"));
  QVERIFY(editor->close());  // nothing unsaved to ask about

  // Once the guide fits again, it loads unlocked and saves as usual.
  help.WriteGuide("Trimmed\r\n");
  QVERIFY(HelpStation::Activate(viewer));
  QTest::mouseClick(Control<QPushButton>(viewer, "cmdEditHelp"), Qt::LeftButton);
  editor = HelpStation::Shown<QuarvelTestHelpEdit>();
  QVERIFY(editor && QTest::qWaitForWindowActive(editor));
  QVERIFY(!Control<MultiLineTextBox>(editor, "TextDisplay")->IsLocked());
  QTest::keyClicks(Control<MultiLineTextBox>(editor, "TextDisplay"), QStringLiteral("Well "));
  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  QCOMPARE(help.Guide(), QByteArray("Well Trimmed\r\n"));
}

// Closing a real message box hands the activation back to the editor; that must not count as a
// new activation, or the refusal would show again and again.
void HelpEditorTest::RefusalIsShownOnceWhenTheBoxHandsActivationBack() {
  StationDir dir;
  dir.Write(QStringLiteral("QuarvelHelp.txt"), GuideOfSize(65001));
  QtDialogs dialogs;
  QuarvelTestHelpEdit editor(dialogs, dir.Folder());
  int boxes = 0;
  QTimer answer;
  connect(&answer, &QTimer::timeout, this, [&] {
    // Answered as a person answers it: once it is shown and active.
    QWidget* box = QApplication::activeModalWidget();
    if (box == nullptr || QApplication::activeWindow() != box) return;
    ++boxes;
    box->close();
    // As a window manager does, give the activation back to the window under the box; after a
    // few rounds stop, so that a failing run still ends.
    if (boxes < 5) editor.activateWindow();
  });
  answer.start(10);
  editor.show();
  editor.activateWindow();
  QVERIFY(
      QTest::qWaitFor([&] { return boxes > 0 && QApplication::activeModalWidget() == nullptr; }));
  QVERIFY(QTest::qWaitForWindowActive(&editor));
  QCoreApplication::processEvents();
  QCOMPARE(boxes, 1);

  // Turning to another window and back is an activation again, and says so again, once.
  QWidget other;
  other.show();
  QVERIFY(HelpStation::Activate(&other));
  editor.activateWindow();
  QVERIFY(
      QTest::qWaitFor([&] { return boxes > 1 && QApplication::activeModalWidget() == nullptr; }));
  QVERIFY(QTest::qWaitForWindowActive(&editor));
  QCoreApplication::processEvents();
  QCOMPARE(boxes, 2);
}

// The text box carries the guide's text unchanged, from the file to the file.
void HelpEditorTest::SaveRoundTrip_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QByteArray>("saved");
  const QByteArray all = EveryTextByte();
  QTest::newRow("every byte of the code page, lines ending in CR LF") << all + "\r\n\r\nsecond\r\n"
                                                                      << all + "\r\n\r\nsecond\r\n";
  QTest::newRow("empty lines kept")
      << QByteArray("\r\n\r\nx\r\n\r\n") << QByteArray("\r\n\r\nx\r\n\r\n");
  QTest::newRow("empty guide becomes one empty line") << QByteArray() << QByteArray("\r\n");
}

void HelpEditorTest::SaveRoundTrip() {
  QFETCH(QByteArray, file);
  QFETCH(QByteArray, saved);
  HelpStation help;
  help.WriteGuide(file);
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  QCOMPARE(help.Guide(), saved);
  QVERIFY(help.dialogs().messages.isEmpty());
}

void HelpEditorTest::CaptionsBeforeAndAfterSave() {
  ScriptedDialogs unshown_dialogs;
  const StationDir unshown_folder;
  QCOMPARE(QuarvelTestHelpEdit(unshown_dialogs, unshown_folder.Folder()).windowTitle(),
           QStringLiteral("Help Edit"));

  HelpStation help;
  help.WriteGuide("Guide\r\n");
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit  QuarvelHelp.txt"));
  help.dialogs().now = QTime(15, 7, 42);
  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit QuarvelHelp.txt - Saved 03:07 PM"));
  // The next activation names the file again.
  QVERIFY(HelpStation::TurnAwayAndBack(editor, HelpStation::Shown<QuarvelHelp>()));
  QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit  QuarvelHelp.txt"));
}

void HelpEditorTest::EscSavesFromAnyControl_data() {
  QTest::addColumn<bool>("focus_on_button");
  QTest::newRow("focus in the text") << false;
  QTest::newRow("focus on Save") << true;
}

void HelpEditorTest::EscSavesFromAnyControl() {
  QFETCH(bool, focus_on_button);
  HelpStation help;
  help.WriteGuide("Guide\r\n");
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  Control<MultiLineTextBox>(editor, "TextDisplay")->moveCursor(QTextCursor::End);
  QTest::keyClick(Control<MultiLineTextBox>(editor, "TextDisplay"), Qt::Key_Return);
  QTest::keyClicks(Control<MultiLineTextBox>(editor, "TextDisplay"), QStringLiteral("Added"));
  if (focus_on_button)
    QTest::keyClick(Control<MultiLineTextBox>(editor, "TextDisplay"), Qt::Key_Tab);
  QWidget* focus = QApplication::focusWidget();
  QCOMPARE(focus, focus_on_button
                      ? static_cast<QWidget*>(Control<QPushButton>(editor, "cmdSave"))
                      : static_cast<QWidget*>(Control<MultiLineTextBox>(editor, "TextDisplay")));
  QTest::keyClick(focus, Qt::Key_Escape);
  QCOMPARE(help.Guide(), QByteArray("Guide\r\nAdded\r\n"));
  QVERIFY(editor->windowTitle().contains(QStringLiteral(" - Saved ")));
  QVERIFY(!editor->HasUnsavedEdits());
}

void HelpEditorTest::ActivationKeepsUnsavedEditsAndReloadsOtherwise() {
  HelpStation help;
  help.WriteGuide("one\r\ntwo\r\n");
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QuarvelHelp* viewer = HelpStation::Shown<QuarvelHelp>();

  // Unsaved edits survive turning to the viewer, and to the main window, and back.
  QTest::keyClicks(Control<MultiLineTextBox>(editor, "TextDisplay"), QStringLiteral("Edited "));
  QVERIFY(editor->HasUnsavedEdits());
  QVERIFY(HelpStation::TurnAwayAndBack(editor, viewer));
  QVERIFY(HelpStation::TurnAwayAndBack(editor, &help.window()));
  QCOMPARE(HelpStation::EditorText(editor), QStringLiteral("Edited one\ntwo"));
  QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit  QuarvelHelp.txt"));
  QCOMPARE(help.Guide(), QByteArray("one\r\ntwo\r\n"));

  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  QCOMPARE(help.Guide(), QByteArray("Edited one\r\ntwo\r\n"));
  QVERIFY(HelpStation::TurnAwayAndBack(viewer, editor));
  QCOMPARE(HelpStation::ListItems(Control<QListWidget>(viewer, "lstHelp")),
           (QStringList{"Edited one", "two"}));

  // Without unsaved edits the file is read again at every activation.
  help.WriteGuide("Changed elsewhere\r\n");
  QVERIFY(HelpStation::TurnAwayAndBack(editor, viewer));
  QCOMPARE(HelpStation::EditorText(editor), QStringLiteral("Changed elsewhere"));
  QVERIFY(!editor->HasUnsavedEdits());
  QVERIFY(help.dialogs().messages.isEmpty());
}

void HelpEditorTest::ClosingWithUnsavedEditsAsks_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QByteArray>("guide_after");
  QTest::addColumn<bool>("stays_open");
  QTest::addColumn<int>("boxes");
  const QString typed = QStringLiteral("New guide");
  QTest::newRow("Yes saves") << typed << int(kResultYes) << QByteArray("New guide\r\n") << false
                             << 1;
  QTest::newRow("No discards") << typed << int(kResultNo) << QByteArray("Guide\r\n") << false << 1;
  QTest::newRow("Cancel keeps editing")
      << typed << int(kResultCancel) << QByteArray("Guide\r\n") << true << 1;
  // The question, then the refusal of the save.
  QTest::newRow("Yes, but the save is refused: keeps editing")
      << QStringLiteral("New \u03a9") << int(kResultYes) << QByteArray("Guide\r\n") << true << 2;
}

void HelpEditorTest::ClosingWithUnsavedEditsAsks() {
  QFETCH(QString, typed);
  QFETCH(int, answer);
  QFETCH(QByteArray, guide_after);
  QFETCH(bool, stays_open);
  QFETCH(int, boxes);
  HelpStation help;
  help.WriteGuide("Guide\r\n");
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QVERIFY(editor->close());  // nothing typed: closes without a question
  QVERIFY(help.dialogs().messages.isEmpty());

  QuarvelHelp* viewer = HelpStation::Shown<QuarvelHelp>();
  QVERIFY(HelpStation::Activate(viewer));
  QTest::mouseClick(Control<QPushButton>(viewer, "cmdEditHelp"), Qt::LeftButton);
  QPointer<QuarvelTestHelpEdit> reopened = HelpStation::Shown<QuarvelTestHelpEdit>();
  QVERIFY(reopened && QTest::qWaitForWindowActive(reopened));
  Control<MultiLineTextBox>(reopened, "TextDisplay")->selectAll();
  Control<MultiLineTextBox>(reopened, "TextDisplay")->insertPlainText(typed);
  help.dialogs().AnswerNext(answer);
  QCOMPARE(reopened->close(), !stays_open);

  QCOMPARE(help.dialogs().messages.size(), boxes);
  QCOMPARE(help.Guide(), guide_after);
  if (stays_open) {
    QVERIFY(reopened->isVisible());
    QCOMPARE(HelpStation::EditorText(reopened), typed);
    QVERIFY(reopened->HasUnsavedEdits());
    return;
  }
  QTRY_VERIFY(reopened.isNull());
  // Opened again, the editor shows the file as it now is.
  QVERIFY(HelpStation::Activate(viewer));
  QTest::mouseClick(Control<QPushButton>(viewer, "cmdEditHelp"), Qt::LeftButton);
  QuarvelTestHelpEdit* fresh = HelpStation::Shown<QuarvelTestHelpEdit>();
  QVERIFY(fresh && QTest::qWaitForWindowActive(fresh));
  QCOMPARE(HelpStation::EditorText(fresh) + QStringLiteral("\r\n"),
           QString::fromLatin1(guide_after));
}

// A character typed into the text box reaches the guide as typed; one the code page cannot hold
// is selected, and the edits are kept.
void HelpEditorTest::CharacterOutsideCodePage_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("refused");  // the character selected, or empty: the code page holds it
  QTest::addColumn<QByteArray>("saved");
  QTest::newRow("no-break space is byte 0xA0") << QStringLiteral("a\u00a0b") << QString()
                                               << QByteArray(
                                                      "a\xa0"
                                                      "bGuide\r\n");
  QTest::newRow("Greek omega") << QStringLiteral("ok \u03a9 ") << QStringLiteral("\u03a9")
                               << QByteArray("Guide\r\n");
  QTest::newRow("beyond the basic plane")
      << QStringLiteral("x\U0001F600") << QStringLiteral("\U0001F600") << QByteArray("Guide\r\n");
}

void HelpEditorTest::CharacterOutsideCodePage() {
  QFETCH(QString, typed);
  QFETCH(QString, refused);
  QFETCH(QByteArray, saved);
  HelpStation help;
  help.WriteGuide("Guide\r\n");
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  Control<MultiLineTextBox>(editor, "TextDisplay")->insertPlainText(typed);
  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  QCOMPARE(help.Guide(), saved);
  if (refused.isEmpty()) {
    QVERIFY(help.dialogs().messages.isEmpty());
    return;
  }
  QCOMPARE(help.dialogs().messages.size(), 1);
  QVERIFY(help.dialogs().messages[0].text.contains(refused));
  QCOMPARE(Control<MultiLineTextBox>(editor, "TextDisplay")->textCursor().selectedText(), refused);
  QVERIFY(editor->HasUnsavedEdits());
  QCOMPARE(editor->windowTitle(), QStringLiteral("Help Edit  QuarvelHelp.txt"));
}

QTEST_MAIN(HelpEditorTest)
#include "test_help_editor.moc"
