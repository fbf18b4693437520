/*
 * Drives the help viewer and help editor through a HelpStation: each test writes the guide file
 * into the station's folder, starts the station, opens the windows it needs, and then checks list
 * items, editor text, messages and file bytes on disk. The viewer shows one list item per guide
 * line, and the editor holds the same lines joined by '\n'. Every Help click rewrites the topic
 * file HelpModuleItem.ini. Messages are checked through help.dialogs().messages, so each test also
 * proves which cases ask or report and which stay silent.
 */
#include <QDir>
#include <QTest>

#include "FileSizeLimit.h"
#include "HelpStation.h"
#include "support/WindowControl.h"

namespace {

// The exact bytes every Help click must leave in HelpModuleItem.ini, whatever that file held
// before.
const QByteArray kTopicFileBytes = "*** Quarvel Test Guide ***\r\n";

}  // namespace

class HelpWindowsTest : public QObject {
  Q_OBJECT
 private slots:
  void GuideLinesInViewerAndEditor_data();
  void GuideLinesInViewerAndEditor();
  void MissingGuideGivesEmptyWindowsAndSaveCreatesIt();
  void UnreadableGuideIsReportedByBothWindows();
  void EveryHelpClickWritesTopicFileAndRebuildsTheOpenViewer();
  void FailedTopicFileWriteIsReportedAndOldFileStays();
  void EditHelpOpensOneEditorThatOutlivesTheViewer();
  void ViewerAndEditorWindows();
};

// CR LF or a lone CR each ends a line, and a final line end adds no empty item. An empty file
// gives no lines at all, while "\r\n" alone gives one empty line.
void HelpWindowsTest::GuideLinesInViewerAndEditor_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("CR LF after every line")
      << QByteArray("one\r\ntwo\r\n") << QStringList{"one", "two"};
  QTest::newRow("CR alone ends a line") << QByteArray("one\rtwo\r") << QStringList{"one", "two"};
  QTest::newRow("last line without a line end")
      << QByteArray("one\r\ntwo") << QStringList{"one", "two"};
  QTest::newRow("CR and CR LF mixed") << QByteArray("a\rb\r\nc") << QStringList{"a", "b", "c"};
  QTest::newRow("empty lines kept, no extra line at the end")
      << QByteArray("\r\nStart\r\n\r\n\r\nEnd\r\n") << QStringList{"", "Start", "", "", "End"};
  QTest::newRow("a single line end") << QByteArray("\r\n") << QStringList{""};
  QTest::newRow("empty file") << QByteArray() << QStringList{};
  // The bytes are read through the code page: the expected row pairs 0xB0, 0x80 and 0x96 with the
  // degree sign, the euro sign and the en dash.
  QTest::newRow("8-bit text of the code page")
      << QByteArray(
             "Set 25 \xb0"
             "C \x80 \x96 ok\r\n")
      << QStringList{QStringLiteral("Set 25 \u00b0C \u20ac \u2013 ok")};
  QTest::newRow("blanks and tabs kept") << QByteArray("  a\tb  \r\n") << QStringList{"  a\tb  "};
}

void HelpWindowsTest::GuideLinesInViewerAndEditor() {
  QFETCH(QByteArray, file);
  QFETCH(QStringList, lines);
  HelpStation help;
  help.WriteGuide(file);
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QuarvelHelp* viewer = HelpStation::Shown<QuarvelHelp>();
  QCOMPARE(HelpStation::ListItems(Control<QListWidget>(viewer, "lstHelp")), lines);
  // The editor joins the lines with '\n' and adds nothing at the end: "one\r\ntwo\r\n" becomes
  // "one\ntwo".
  QCOMPARE(HelpStation::EditorText(editor), lines.join(QLatin1Char('\n')));
  QVERIFY(!editor->HasUnsavedEdits());
  QVERIFY(help.dialogs().messages.isEmpty());
}

// No guide is written here, so a missing file must give empty windows and no message.
void HelpWindowsTest::MissingGuideGivesEmptyWindowsAndSaveCreatesIt() {
  HelpStation help;
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QCOMPARE(Control<QListWidget>(HelpStation::Shown<QuarvelHelp>(), "lstHelp")->count(), 0);
  QCOMPARE(HelpStation::EditorText(editor), QString());
  QVERIFY(help.dialogs().messages.isEmpty());

  QTest::keyClicks(Control<MultiLineTextBox>(editor, "TextDisplay"), QStringLiteral("First line"));
  QTest::mouseClick(Control<QPushButton>(editor, "cmdSave"), Qt::LeftButton);
  // Save ends the typed line with CR LF and creates the file.
  QCOMPARE(help.Guide(), QByteArray("First line\r\n"));
  // Turning to the viewer and back makes it read the newly saved file.
  QVERIFY(HelpStation::TurnAwayAndBack(HelpStation::Shown<QuarvelHelp>(), editor));
  QCOMPARE(
      HelpStation::ListItems(Control<QListWidget>(HelpStation::Shown<QuarvelHelp>(), "lstHelp")),
      QStringList{"First line"});
}

void HelpWindowsTest::UnreadableGuideIsReportedByBothWindows() {
  HelpStation help;
  // A folder with the guide's name makes the path exist but fail to read as a file.
  QVERIFY(QDir(help.dir.Path({})).mkdir(QStringLiteral("QuarvelHelp.txt")));
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  const auto& shown = help.dialogs().messages;
  QCOMPARE(shown.size(), 2);  // once by the viewer, once by the editor
  for (const auto& message : shown) {
    QVERIFY2(message.text.contains(help.dir.Path(QStringLiteral("QuarvelHelp.txt"))),
             qPrintable(message.text));
    QCOMPARE(message.icon, MessageIcon::Exclamation);
  }
  QCOMPARE(Control<QListWidget>(HelpStation::Shown<QuarvelHelp>(), "lstHelp")->count(), 0);
  // After the failed read, the editor's text is locked, as it is for a refused guide.
  QVERIFY(Control<MultiLineTextBox>(editor, "TextDisplay")->IsLocked());
}

void HelpWindowsTest::EveryHelpClickWritesTopicFileAndRebuildsTheOpenViewer() {
  HelpStation help;
  // The old topic file is longer than the new bytes, so the comparison below fails if the write
  // leaves any tail of the old content.
  help.dir.Write(QStringLiteral("HelpModuleItem.ini"),
                 "an older and longer topic file\r\nline 2\r\n");
  help.WriteGuide("Old guide\r\n");
  QVERIFY(help.Start());
  QuarvelHelp* viewer = help.ClickHelp();
  QVERIFY(viewer);
  QCOMPARE(help.dir.Read(QStringLiteral("HelpModuleItem.ini")), kTopicFileBytes);
  QCOMPARE(HelpStation::ListItems(Control<QListWidget>(viewer, "lstHelp")),
           QStringList{"Old guide"});

  // Removing the file checks that the second click writes it again, not only the first one.
  QVERIFY(QFile::remove(help.dir.Path(QStringLiteral("HelpModuleItem.ini"))));
  help.WriteGuide("New guide\r\nsecond\r\n");
  QVERIFY(HelpStation::Activate(&help.window()));
  // ClickHelp must return the same viewer pointer, and it must show the new guide without being
  // reopened.
  QCOMPARE(help.ClickHelp(), viewer);  // the open viewer comes forward; no second one
  QCOMPARE(HelpStation::AllShown<QuarvelHelp>().size(), 1);
  QCOMPARE(help.dir.Read(QStringLiteral("HelpModuleItem.ini")), kTopicFileBytes);
  QCOMPARE(HelpStation::ListItems(Control<QListWidget>(viewer, "lstHelp")),
           (QStringList{"New guide", "second"}));
  QVERIFY(help.dialogs().messages.isEmpty());
}

void HelpWindowsTest::FailedTopicFileWriteIsReportedAndOldFileStays() {
  HelpStation help;
  const QByteArray old_topic = "kept whole\r\n";
  help.dir.Write(QStringLiteral("HelpModuleItem.ini"), old_topic);
  help.WriteGuide("Guide\r\n");
  QVERIFY(help.Start());
  {
    // The limit lasts only for this block, so only the click's write runs under it; the reads
    // afterwards do not.
    FileSizeLimit full_disk(4);
    QTest::mouseClick(Control<ClickableLabel>(help.window(), "Help"), Qt::LeftButton);
  }
  // The failed write must leave the old topic file byte for byte, not truncated or replaced.
  QCOMPARE(help.dir.Read(QStringLiteral("HelpModuleItem.ini")), old_topic);
  QCOMPARE(help.dialogs().messages.size(), 1);
  QVERIFY(help.dialogs().messages[0].text.contains(
      help.dir.Path(QStringLiteral("HelpModuleItem.ini"))));
  // The guide is still worth showing.
  QuarvelHelp* viewer = HelpStation::Shown<QuarvelHelp>();
  QVERIFY(viewer);
  QVERIFY(QTest::qWaitForWindowActive(viewer));
  QCOMPARE(HelpStation::ListItems(Control<QListWidget>(viewer, "lstHelp")), QStringList{"Guide"});
  // Filtering on the name prefix catches any leftover file that starts with HelpModuleItem besides
  // the real one.
  QCOMPARE(QDir(help.dir.Path({})).entryList(QDir::Files).filter(QStringLiteral("HelpModuleItem")),
           QStringList{"HelpModuleItem.ini"});  // no temporary file left behind
}

void HelpWindowsTest::EditHelpOpensOneEditorThatOutlivesTheViewer() {
  HelpStation help;
  help.WriteGuide("Guide\r\n");
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QuarvelHelp* viewer = HelpStation::Shown<QuarvelHelp>();
  QVERIFY(HelpStation::Activate(viewer));
  // A second Edit Help click must bring the open editor forward, not open another one.
  QTest::mouseClick(Control<QPushButton>(viewer, "cmdEditHelp"), Qt::LeftButton);
  QVERIFY(QTest::qWaitForWindowActive(editor));
  QCOMPARE(HelpStation::AllShown<QuarvelTestHelpEdit>().size(), 1);

  // Closing the viewer must leave the editor open and still holding the guide.
  QVERIFY(viewer->close());
  QVERIFY(editor->isVisible());
  QVERIFY(HelpStation::Activate(editor));
  QCOMPARE(HelpStation::EditorText(editor), QStringLiteral("Guide"));
  // The main window's mode plays no part: the station started in Operator mode.
  QCOMPARE(Control<QPushButton>(help.window(), "cmdOperatorProgrammer")->text(),
           QStringLiteral("Operator"));
}

void HelpWindowsTest::ViewerAndEditorWindows() {
  HelpStation help;
  help.WriteGuide("b\r\na\r\n");
  QVERIFY(help.Start());
  QuarvelTestHelpEdit* editor = help.OpenEditor();
  QVERIFY(editor);
  QuarvelHelp* viewer = HelpStation::Shown<QuarvelHelp>();
  QCOMPARE(viewer->windowTitle(), QStringLiteral("Quarvel Help"));
  // Equal minimum and maximum sizes mean the viewer cannot be resized.
  QCOMPARE(viewer->minimumSize(), viewer->maximumSize());
  QCOMPARE(Control<QPushButton>(viewer, "cmdEditHelp")->text(), QStringLiteral("Edit Help"));
  QCOMPARE(HelpStation::ListItems(Control<QListWidget>(viewer, "lstHelp")),
           (QStringList{"b", "a"}));  // file order
  QVERIFY(Control<QListWidget>(viewer, "lstHelp")->font().fixedPitch());

  // Unlike the viewer, the editor can be resized.
  QVERIFY(editor->minimumSize() != editor->maximumSize());
  QCOMPARE(Control<QPushButton>(editor, "cmdSave")->text(), QStringLiteral("Save"));
  // The label stays hidden but still holds the file name that the window title shows.
  QVERIFY(!Control<QLabel>(editor, "lblCurrentFile")->isVisible());
  QCOMPARE(Control<QLabel>(editor, "lblCurrentFile")->text(), QStringLiteral("QuarvelHelp.txt"));
  QCOMPARE(QApplication::focusWidget(), Control<MultiLineTextBox>(editor, "TextDisplay"));
  const QRect save_place = Control<QPushButton>(editor, "cmdSave")->geometry();
  // Doubling the editor's size must leave Save's position and size unchanged within the editor.
  editor->resize(editor->size() * 2);
  QCOMPARE(Control<QPushButton>(editor, "cmdSave")->geometry(), save_place);
}

QTEST_MAIN(HelpWindowsTest)
#include "test_help_windows.moc"
