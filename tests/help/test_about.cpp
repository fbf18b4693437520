#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "core/help/AboutMessage.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/toolkit/QtDialogs.h"

class AboutTest : public QObject {
  Q_OBJECT
 private slots:
  void BuildsMessageFromDescription_data();
  void BuildsMessageFromDescription();
  void AboutLabelShowsBoxReadAtEveryClick();
  void MissingDescriptionFileIsNamed();
  void BoxShowsLinesAsTyped();
};

void AboutTest::BuildsMessageFromDescription_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("text");
  QTest::newRow("matching lines in file order, others skipped")
      << QByteArray(
             "Type=\"Exe\"\r\nMinorVer=4\r\nTitle=\"Quarvel\"\r\nMajorVer=2\r\n"
             "VersionComments=\"GPIB\"\r\n")
      << "This Software Title=\"Quarvel\""
      << "MinorVer=4\n\rMajorVer=2\n\rVersionComments=\"GPIB\"\n\r";
  QTest::newRow("every key")
      << QByteArray(
             "VersionComments=a\r\nVersionCompanyName=b\r\nMajorVer=1\r\nMinorVer=2\r\n"
             "RevisionVer=3\r\nVersionDescription=c\r\nVersionLegalCopyright=d\r\n"
             "VersionLegalTrademarks=e\r\nVersionProductName=f\r\n"
             "VersionFileDescription=g\r\n")
      << QString()
      << "VersionComments=a\n\rVersionCompanyName=b\n\rMajorVer=1\n\rMinorVer=2\n\r"
         "RevisionVer=3\n\rVersionDescription=c\n\rVersionLegalCopyright=d\n\r"
         "VersionLegalTrademarks=e\n\rVersionProductName=f\n\rVersionFileDescription=g\n\r";
  QTest::newRow("a line with two keys is appended once per key")
      << QByteArray("RevisionVer=1 MajorVer=2\r\n") << QString()
      << "RevisionVer=1 MajorVer=2\n\rRevisionVer=1 MajorVer=2\n\r";
  QTest::newRow("the last Title wins")
      << QByteArray("Title=\"First\"\r\nMajorVer=1\r\nAppTitle=\"Second\"\r\n")
      << "This Software AppTitle=\"Second\""
      << "MajorVer=1\n\r";
  QTest::newRow("a Title line with a key gives both")
      << QByteArray("VersionProductName Title=\"Both\"\r\n")
      << "This Software VersionProductName Title=\"Both\""
      << "VersionProductName Title=\"Both\"\n\r";
  QTest::newRow("letter case is significant")
      << QByteArray("title=\"x\"\r\nTITLE=\"y\"\r\nmajorver=1\r\nVersioncomments=z\r\n")
      << QString() << QString();
  QTest::newRow("lines taken whole, blanks and quotes kept")
      << QByteArray("  MajorVer = \"1\"  \r\n") << QString() << "  MajorVer = \"1\"  \n\r";
  QTest::newRow("CR line ends, last line without one")
      << QByteArray("MajorVer=1\rMinorVer=2") << QString() << "MajorVer=1\n\rMinorVer=2\n\r";
  QTest::newRow("8-bit text of the code page")
      << QByteArray("VersionLegalCopyright=\"\xa9 2026\"\r\n") << QString()
      << QStringLiteral("VersionLegalCopyright=\"\u00a9 2026\"\n\r");
  QTest::newRow("empty file") << QByteArray() << QString() << QString();
  QTest::newRow("no matching line") << QByteArray("Type=\"Exe\"\r\n\r\n") << QString() << QString();
}

void AboutTest::BuildsMessageFromDescription() {
  QFETCH(QByteArray, file);
  QFETCH(QString, title);
  QFETCH(QString, text);
  const AboutMessage message = BuildAboutMessage(file);
  QCOMPARE(message.title, title);
  QCOMPARE(message.text, text);
}

void AboutTest::AboutLabelShowsBoxReadAtEveryClick() {
  StationDir dir;
  dir.WriteStation({{"PSU-01", "VOLT 5", "OUTP ON", ""}});
  QFile example(QStringLiteral(QUARVEL_SOURCE_DIR "/examples/station/QuarvelTest.project"));
  QVERIFY(example.open(QIODevice::ReadOnly));
  dir.Write(QStringLiteral("QuarvelTest.project"), example.readAll());
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());

  QTest::mouseClick(Control<ClickableLabel>(station.window(), "About"), Qt::LeftButton);
  QCOMPARE(station.dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& box = station.dialogs.messages[0];
  QCOMPARE(box.title, QStringLiteral("This Software Title=\"Quarvel Test\""));
  // The matching lines in file order, each ended by one line break.
  QCOMPARE(box.text.count(QLatin1Char('\r')), 0);
  QCOMPARE(
      box.text.split(QLatin1Char('\n')),
      (QStringList{"MajorVer=1", "MinorVer=0", "RevisionVer=0",
                   "VersionComments=\"Instrument test station for GPIB (IEEE-488) instruments\"",
                   "VersionCompanyName=\"Quarvel\"",
                   "VersionDescription=\"Loads test command lines into instruments over GPIB\"",
                   "VersionLegalCopyright=\"Copyright (C) 2026 Quarvel\"",
                   "VersionProductName=\"Quarvel Test\"",
                   "VersionFileDescription=\"Quarvel Test station\"", ""}));
  QCOMPARE(box.buttons, MessageButtons::Ok);
  QCOMPARE(box.icon, MessageIcon::None);

  dir.Write(QStringLiteral("QuarvelTest.project"), "MajorVer=2\r\n");
  QTest::mouseClick(Control<ClickableLabel>(station.window(), "About"), Qt::LeftButton);
  QCOMPARE(station.dialogs.messages.size(), 2);
  QCOMPARE(station.dialogs.messages[1].text, QStringLiteral("MajorVer=2\n"));
  QCOMPARE(station.dialogs.messages[1].title, QString());
  QCOMPARE(dir.Read(QStringLiteral("QuarvelTest.project")), QByteArray("MajorVer=2\r\n"));
}

void AboutTest::MissingDescriptionFileIsNamed() {
  StationDir dir;
  dir.WriteStation({{"PSU-01", "VOLT 5", "OUTP ON", ""}});
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QTest::mouseClick(Control<ClickableLabel>(station.window(), "About"), Qt::LeftButton);
  QCOMPARE(station.dialogs.messages.size(), 1);
  const QString& text = station.dialogs.messages[0].text;
  QVERIFY2(text.contains(dir.Path(QStringLiteral("QuarvelTest.project"))) &&
               text.contains(QStringLiteral("not found")),
           qPrintable(text));
  QVERIFY(!dir.Exists(QStringLiteral("QuarvelTest.project")));
}

// On the real message box: one line per matching line, and text that looks like markup shown as
// it stands in the file.
void AboutTest::BoxShowsLinesAsTyped() {
  const AboutMessage message =
      BuildAboutMessage("VersionComments=\"<b>Beta</b>\"\r\nMajorVer=1\r\n");
  QtDialogs dialogs;
  QString shown_text;
  Qt::TextFormat shown_format = Qt::AutoText;
  QTimer answer;
  connect(&answer, &QTimer::timeout, this, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown_text = box->text();
    shown_format = box->textFormat();
    box->close();
  });
  answer.start(10);
  QCOMPARE(dialogs.MessageBox(AboutBoxText(message.text), message.title, MessageButtons::Ok,
                              MessageIcon::None),
           int(kResultOk));
  QCOMPARE(shown_format, Qt::PlainText);
  QCOMPARE(shown_text, QStringLiteral("VersionComments=\"<b>Beta</b>\"\nMajorVer=1\n"));
}

QTEST_MAIN(AboutTest)
#include "test_about.moc"
