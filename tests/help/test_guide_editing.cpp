#include <QDir>
#include <QTest>

#include "FileSizeLimit.h"
#include "GuideBytes.h"
#include "core/help/GuideEditing.h"
#include "support/ScriptedDialogs.h"
#include "support/StationDir.h"

namespace {

const QString kGuide = QStringLiteral("QuarvelHelp.txt");
const QString kEditingTitle = QStringLiteral("Help Edit  QuarvelHelp.txt");

// The text as the editor holds it: its lines separated by paragraph separators.
QString RawText(const QStringList& lines) { return lines.join(QChar(QChar::ParagraphSeparator)); }

// The help editor's core in a temporary station folder, driven as the editor drives it: each
// outcome reported once the editor has rendered it.
struct Editing {
  GuideEditing::Loaded Load(bool text_modified = false) {
    GuideEditing::Loaded loaded = guide.Load(text_modified);
    guide.Report(loaded);
    return loaded;
  }
  GuideEditing::Saved Save(const QString& raw_text) {
    GuideEditing::Saved saved = guide.Save(raw_text);
    guide.Report(saved);
    return saved;
  }

  void WriteGuide(const QByteArray& bytes) const { dir.Write(kGuide, bytes); }
  QByteArray Guide() const { return dir.Read(kGuide); }

  StationDir dir;
  ScriptedDialogs dialogs;
  GuideEditing guide{dialogs, dir.Folder()};
};

}  // namespace

// What the help editor reads, writes, refuses and asks, on the core alone: real guide files in a
// temporary station folder, the user's answers scripted.
class GuideEditingTest : public QObject {
  Q_OBJECT
 private slots:
  void LoadsUpTo65000Bytes();
  void RefusedLoadIsReported_data();
  void RefusedLoadIsReported();
  void RefusedGuideIsNeverSavedOver_data();
  void RefusedGuideIsNeverSavedOver();
  void UnsavedEditsAreKeptAndTheGuideReadOtherwise();
  void SaveRoundTrip_data();
  void SaveRoundTrip();
  void EditorLineEndsAreWrittenAsCrLf_data();
  void EditorLineEndsAreWrittenAsCrLf();
  void TitlesBeforeAndAfterSave_data();
  void TitlesBeforeAndAfterSave();
  void CharacterOutsideCodePage_data();
  void CharacterOutsideCodePage();
  void FailedSaveIsReportedAndOldGuideStays();
  void ClosingWithUnsavedEditsAsks_data();
  void ClosingWithUnsavedEditsAsks();
};

void GuideEditingTest::LoadsUpTo65000Bytes() {
  Editing editing;
  const QByteArray guide = GuideOfSize(65000);
  QCOMPARE(guide.size(), 65000);
  editing.WriteGuide(guide);
  const GuideEditing::Loaded loaded = editing.Load();
  QVERIFY(loaded.read);
  QVERIFY(loaded.lines);
  QString text = QString::fromLatin1(guide);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  QCOMPARE(*loaded.lines, text.split(QLatin1Char('\n')));
  QVERIFY(!editing.guide.Refused());
  QCOMPARE(editing.guide.FileName(), kGuide);
  QCOMPARE(editing.guide.Title(), kEditingTitle);
  QVERIFY(editing.dialogs.messages.isEmpty());
}

void GuideEditingTest::RefusedLoadIsReported_data() {
  QTest::addColumn<bool>("too_large");  // else a folder stands where the guide should be
  QTest::addColumn<QString>("title");
  QTest::addColumn<MessageIcon>("icon");
  // The box bears the program's title.
  QTest::newRow("65001 bytes") << true << QString() << MessageIcon::None;
  QTest::newRow("unreadable: a folder")
      << false << QStringLiteral("Help Edit") << MessageIcon::Exclamation;
}

void GuideEditingTest::RefusedLoadIsReported() {
  QFETCH(bool, too_large);
  QFETCH(QString, title);
  QFETCH(MessageIcon, icon);
  Editing editing;
  if (too_large) {
    editing.WriteGuide(GuideOfSize(65001));
  } else {
    QVERIFY(QDir(editing.dir.Path({})).mkdir(kGuide));
  }
  const GuideEditing::Loaded loaded = editing.Load();
  QVERIFY(!loaded.read);
  QVERIFY(!loaded.lines);  // the text keeps what it held
  QVERIFY(editing.guide.Refused());
  QCOMPARE(editing.guide.Title(), kEditingTitle);

  QCOMPARE(editing.dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& refusal = editing.dialogs.messages[0];
  if (too_large) {
    QCOMPARE(refusal.text, QStringLiteral("The file is too large to open."));
  } else {
    QCOMPARE(refusal.text, loaded.read.Error());  // the read's own message
    QVERIFY2(refusal.text.contains(editing.dir.Path(kGuide)), qPrintable(refusal.text));
  }
  QCOMPARE(refusal.title, title);
  QCOMPARE(refusal.buttons, MessageButtons::Ok);
  QCOMPARE(refusal.icon, icon);
}

void GuideEditingTest::RefusedGuideIsNeverSavedOver_data() {
  QTest::addColumn<bool>("loaded_before");
  QTest::newRow("refused at the first activation") << false;
  QTest::newRow("grown too large after a load") << true;
}

void GuideEditingTest::RefusedGuideIsNeverSavedOver() {
  QFETCH(bool, loaded_before);
  Editing editing;
  const QByteArray large = GuideOfSize(65001);
  if (loaded_before) {
    editing.WriteGuide("Small guide\r\n");
    QVERIFY(editing.Load().lines);
  }
  editing.WriteGuide(large);
  QVERIFY(!editing.Load().lines);
  QCOMPARE(editing.dialogs.messages.size(), 1);

  // Whatever the text holds, it is not the file's: nothing of it counts as unsaved, and Save
  // refuses to write it.
  QVERIFY(!editing.guide.HasUnsavedEdits(true));
  const GuideEditing::Saved saved = editing.Save(RawText({QStringLiteral("Typed over")}));
  QVERIFY(!saved);
  QVERIFY(!saved.character.Found());
  QCOMPARE(editing.Guide(), large);
  QCOMPARE(editing.dialogs.messages.size(), 2);
  const ScriptedDialogs::Shown& refusal = editing.dialogs.messages[1];
  QCOMPARE(refusal.text, saved.written.Error());
  QVERIFY(refusal.text.contains(editing.dir.Path(kGuide)));
  QVERIFY(refusal.text.contains(QStringLiteral("Nothing was saved")));
  QCOMPARE(refusal.title, QStringLiteral("Help Edit"));
  QCOMPARE(refusal.buttons, MessageButtons::Ok);
  QCOMPARE(refusal.icon, MessageIcon::Exclamation);
  QCOMPARE(editing.guide.Title(), kEditingTitle);
  QCOMPARE(editing.guide.Close(true), GuideEditing::Closing::kClose);  // nothing to ask about
  QCOMPARE(editing.dialogs.messages.size(), 2);

  // Once the guide fits again, it loads and saves as usual.
  editing.WriteGuide("Trimmed\r\n");
  const GuideEditing::Loaded loaded = editing.Load(true);
  QCOMPARE(loaded.lines, QStringList{"Trimmed"});
  QVERIFY(!editing.guide.Refused());
  QVERIFY(editing.Save(RawText({QStringLiteral("Well Trimmed")})));
  QCOMPARE(editing.Guide(), QByteArray("Well Trimmed\r\n"));
  QCOMPARE(editing.dialogs.messages.size(), 2);
}

void GuideEditingTest::UnsavedEditsAreKeptAndTheGuideReadOtherwise() {
  Editing editing;
  editing.WriteGuide("one\r\ntwo\r\n");
  QCOMPARE(editing.Load().lines, (QStringList{"one", "two"}));
  QVERIFY(!editing.guide.HasUnsavedEdits(false));
  QVERIFY(editing.guide.HasUnsavedEdits(true));

  // With unsaved edits an activation reads nothing: the text stays with its edits.
  editing.WriteGuide("Changed elsewhere\r\n");
  QVERIFY(!editing.Load(true).lines);
  QVERIFY(editing.Save(RawText({QStringLiteral("Edited one"), QStringLiteral("two")})));
  QCOMPARE(editing.Guide(), QByteArray("Edited one\r\ntwo\r\n"));
  QVERIFY(!editing.Load(true).lines);
  QCOMPARE(editing.guide.Title(), kEditingTitle);  // the activation's title again

  // Without unsaved edits the file is read again at every activation.
  editing.WriteGuide("Changed elsewhere\r\n");
  QCOMPARE(editing.Load(false).lines, QStringList{"Changed elsewhere"});
  QVERIFY(editing.dialogs.messages.isEmpty());
}

void GuideEditingTest::SaveRoundTrip_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QByteArray>("saved");
  const QByteArray all = EveryTextByte();
  QTest::newRow("every byte of the code page, lines ending in CR LF") << all + "\r\n\r\nsecond\r\n"
                                                                      << all + "\r\n\r\nsecond\r\n";
  QTest::newRow("last line gains its CR LF")
      << QByteArray("one\r\ntwo") << QByteArray("one\r\ntwo\r\n");
  QTest::newRow("CR line ends become CR LF")
      << QByteArray("one\rtwo\r") << QByteArray("one\r\ntwo\r\n");
  QTest::newRow("empty lines kept")
      << QByteArray("\r\n\r\nx\r\n\r\n") << QByteArray("\r\n\r\nx\r\n\r\n");
  QTest::newRow("empty guide becomes one empty line") << QByteArray() << QByteArray("\r\n");
  QTest::newRow("missing guide is created") << QByteArray() << QByteArray("\r\n");
}

void GuideEditingTest::SaveRoundTrip() {
  QFETCH(QByteArray, file);
  QFETCH(QByteArray, saved);
  Editing editing;
  if (QByteArray(QTest::currentDataTag()).startsWith("missing")) {
    QVERIFY(!editing.dir.Exists(kGuide));
  } else {
    editing.WriteGuide(file);
  }
  const GuideEditing::Loaded loaded = editing.Load();
  QVERIFY(loaded.lines);
  QVERIFY(editing.Save(RawText(*loaded.lines)));
  QCOMPARE(editing.Guide(), saved);
  QVERIFY(editing.dialogs.messages.isEmpty());
}

void GuideEditingTest::EditorLineEndsAreWrittenAsCrLf_data() {
  QTest::addColumn<QString>("raw_text");
  QTest::addColumn<QByteArray>("saved");
  const QChar paragraph(QChar::ParagraphSeparator);
  const QChar line(QChar::LineSeparator);
  QTest::newRow("paragraphs") << QStringLiteral("a%1b").arg(paragraph) << QByteArray("a\r\nb\r\n");
  QTest::newRow("a line end inside a paragraph (Shift+Enter)")
      << QStringLiteral("a%1b%2c").arg(line, paragraph) << QByteArray("a\r\nb\r\nc\r\n");
  QTest::newRow("LF is text, not a line end") << QStringLiteral("a\nb") << QByteArray("a\nb\r\n");
}

void GuideEditingTest::EditorLineEndsAreWrittenAsCrLf() {
  QFETCH(QString, raw_text);
  QFETCH(QByteArray, saved);
  Editing editing;
  editing.WriteGuide("Guide\r\n");
  QVERIFY(editing.Load().lines);
  QVERIFY(editing.Save(raw_text));
  QCOMPARE(editing.Guide(), saved);
}

void GuideEditingTest::TitlesBeforeAndAfterSave_data() {
  QTest::addColumn<QTime>("now");
  QTest::addColumn<QString>("clock");
  QTest::newRow("afternoon") << QTime(15, 7, 42) << "03:07 PM";
  QTest::newRow("just after midnight") << QTime(0, 5) << "12:05 AM";
  QTest::newRow("noon") << QTime(12, 0) << "12:00 PM";
  QTest::newRow("morning") << QTime(9, 59, 59) << "09:59 AM";
}

void GuideEditingTest::TitlesBeforeAndAfterSave() {
  QFETCH(QTime, now);
  QFETCH(QString, clock);
  Editing editing;
  QCOMPARE(editing.guide.Title(), QStringLiteral("Help Edit"));
  QCOMPARE(editing.guide.FileName(), QString());
  editing.WriteGuide("Guide\r\n");
  QVERIFY(editing.Load().lines);
  QCOMPARE(editing.guide.Title(), kEditingTitle);
  editing.dialogs.now = now;
  QVERIFY(editing.Save(RawText({QStringLiteral("Guide")})));
  QCOMPARE(editing.guide.Title(), QStringLiteral("Help Edit QuarvelHelp.txt - Saved ") + clock);
}

void GuideEditingTest::CharacterOutsideCodePage_data() {
  QTest::addColumn<QString>("raw_text");
  QTest::addColumn<QString>("refused");  // the character named, or empty: the code page holds it
  QTest::addColumn<QString>("code");
  QTest::addColumn<int>("position");
  QTest::addColumn<QByteArray>("saved");
  const QChar paragraph(QChar::ParagraphSeparator);
  QTest::newRow("euro sign is byte 0x80") << QStringLiteral("\u20ac 5Guide") << QString()
                                          << QString() << -1 << QByteArray("\x80 5Guide\r\n");
  QTest::newRow("no-break space is byte 0xA0")
      << QStringLiteral("a\u00a0bGuide") << QString() << QString() << -1
      << QByteArray(
             "a\xa0"
             "bGuide\r\n");
  QTest::newRow("Greek omega") << QStringLiteral("ok \u03a9 Guide") << QStringLiteral("\u03a9")
                               << QStringLiteral("U+03A9") << 3 << QByteArray("Guide\r\n");
  QTest::newRow("beyond the basic plane")
      << QStringLiteral("x\U0001F600Guide") << QStringLiteral("\U0001F600")
      << QStringLiteral("U+1F600") << 1 << QByteArray("Guide\r\n");
  QTest::newRow("on a later line")
      << QStringLiteral("Guide%1ab\u03a9").arg(paragraph) << QStringLiteral("\u03a9")
      << QStringLiteral("U+03A9") << 8 << QByteArray("Guide\r\n");
}

void GuideEditingTest::CharacterOutsideCodePage() {
  QFETCH(QString, raw_text);
  QFETCH(QString, refused);
  QFETCH(QString, code);
  QFETCH(int, position);
  QFETCH(QByteArray, saved);
  Editing editing;
  editing.WriteGuide("Guide\r\n");
  QVERIFY(editing.Load().lines);
  const GuideEditing::Saved outcome = editing.Save(raw_text);
  QCOMPARE(editing.Guide(), saved);
  if (refused.isEmpty()) {
    QVERIFY(outcome);
    QVERIFY(!outcome.character.Found());
    QVERIFY(editing.dialogs.messages.isEmpty());
    return;
  }
  QVERIFY(!outcome);
  // The character to point out, surrogate pairs whole.
  QCOMPARE(outcome.character.position, position);
  QCOMPARE(outcome.character.Text(raw_text), refused);
  QCOMPARE(editing.dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& message = editing.dialogs.messages[0];
  QCOMPARE(message.text, outcome.written.Error());
  QVERIFY2(message.text.contains(refused) && message.text.contains(code) &&
               message.text.contains(QStringLiteral("Nothing was saved")) &&
               message.text.contains(editing.dir.Path(kGuide)),
           qPrintable(message.text));
  QCOMPARE(message.title, QStringLiteral("Help Edit"));
  QCOMPARE(message.buttons, MessageButtons::Ok);
  QCOMPARE(message.icon, MessageIcon::Exclamation);
  QCOMPARE(editing.guide.Title(), kEditingTitle);
}

void GuideEditingTest::FailedSaveIsReportedAndOldGuideStays() {
  Editing editing;
  const QByteArray guide = "The old guide, kept whole\r\n";
  editing.WriteGuide(guide);
  QVERIFY(editing.Load().lines);
  const QString edited = RawText({QStringLiteral("More text The old guide, kept whole")});
  {
    FileSizeLimit full_disk(8);
    const GuideEditing::Saved saved = editing.Save(edited);
    QVERIFY(!saved);
    QVERIFY(!saved.character.Found());
  }
  QCOMPARE(editing.Guide(), guide);
  QCOMPARE(editing.dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& report = editing.dialogs.messages[0];
  QVERIFY2(report.text.contains(editing.dir.Path(kGuide)), qPrintable(report.text));
  QCOMPARE(report.title, QStringLiteral("Help Edit"));
  QCOMPARE(report.icon, MessageIcon::Exclamation);
  QCOMPARE(editing.guide.Title(), kEditingTitle);
  QCOMPARE(QDir(editing.dir.Path({})).entryList(QDir::Files).filter(QStringLiteral("QuarvelHelp")),
           QStringList{"QuarvelHelp.txt"});

  QVERIFY(editing.Save(edited));  // room again
  QCOMPARE(editing.Guide(), QByteArray("More text The old guide, kept whole\r\n"));
}

void GuideEditingTest::ClosingWithUnsavedEditsAsks_data() {
  QTest::addColumn<bool>("modified");
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("closing");
  QTest::newRow("nothing typed: closes without a question")
      << false << int(kResultYes) << int(GuideEditing::Closing::kClose);
  QTest::newRow("Yes saves first")
      << true << int(kResultYes) << int(GuideEditing::Closing::kSaveFirst);
  QTest::newRow("No discards") << true << int(kResultNo) << int(GuideEditing::Closing::kDiscard);
  QTest::newRow("Cancel keeps editing")
      << true << int(kResultCancel) << int(GuideEditing::Closing::kStayOpen);
}

void GuideEditingTest::ClosingWithUnsavedEditsAsks() {
  QFETCH(bool, modified);
  QFETCH(int, answer);
  QFETCH(int, closing);
  Editing editing;
  editing.WriteGuide("Guide\r\n");
  QVERIFY(editing.Load().lines);
  editing.dialogs.AnswerNext(answer);
  QCOMPARE(int(editing.guide.Close(modified)), closing);
  QCOMPARE(editing.Guide(), QByteArray("Guide\r\n"));  // the editor saves, not the question
  if (!modified) {
    QVERIFY(editing.dialogs.messages.isEmpty());
    return;
  }
  QCOMPARE(editing.dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& question = editing.dialogs.messages[0];
  QVERIFY(question.text.contains(QStringLiteral("QuarvelHelp.txt")));
  QVERIFY(question.text.contains(QStringLiteral("not saved")));
  QCOMPARE(question.title, QStringLiteral("Help Edit"));
  QCOMPARE(question.buttons, MessageButtons::YesNoCancel);
  QCOMPARE(question.icon, MessageIcon::Exclamation);
}

QTEST_GUILESS_MAIN(GuideEditingTest)
#include "test_guide_editing.moc"
