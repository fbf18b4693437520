#include <QFile>
#include <QTest>

#include "core/settings/StationSettings.h"
#include "support/StationDir.h"

class SettingsFileTest : public QObject {
  Q_OBJECT
 private slots:
  void ReadsLines_data();
  void ReadsLines();
  void RefusesMalformedFile_data();
  void RefusesMalformedFile();
  void WritesEightCrLfLinesAndReadsThemBack();
  void FailedSaveKeepsOldFile();
};

void SettingsFileTest::ReadsLines_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("board1");
  QTest::addColumn<QString>("address1");
  QTest::addColumn<bool>("card");

  const QByteArray lines7 = "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n\r\n";
  QTest::newRow("plain") << lines7 + "1\r\n"
                         << "0"
                         << "3" << true;
  QTest::newRow("card clear") << lines7 + "0\r\n"
                              << "0"
                              << "3" << false;
  QTest::newRow("two-digit address kept")
      << QByteArray("0\r\n1\r\n2\r\n12\r\n4\r\n5\r\n\r\n0\r\n") << "0"
      << "12" << false;
  QTest::newRow("blank before card flag") << lines7 + " 1\r\n"
                                          << "0"
                                          << "3" << true;
  QTest::newRow("blanks around card flag") << lines7 + " 1 \r\n"
                                           << "0"
                                           << "3" << true;
  QTest::newRow("card flag rounded down") << lines7 + "1.9\r\n"
                                          << "0"
                                          << "3" << true;
  QTest::newRow("bare CR, last line without end") << QByteArray("7\r1\r2\r3\r4\r5\r\r0") << "7"
                                                  << "3" << false;
  QTest::newRow("blanks in slot text kept")
      << QByteArray(" 4 \r\n1\r\n2\r\n3\r\n4\r\n5\r\n\r\n0\r\n") << " 4 "
      << "3" << false;
  QTest::newRow("lines after the eighth ignored") << lines7 + "1\r\nextra\r\nmore\r\n"
                                                  << "0"
                                                  << "3" << true;
}

void SettingsFileTest::ReadsLines() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, board1);
  QFETCH(QString, address1);
  QFETCH(bool, card);
  const auto parsed = settings_file::Parse(bytes);
  QVERIFY2(parsed.Ok(), qPrintable(parsed.Error()));
  QCOMPARE(parsed->settings.board_index[0], board1);
  QCOMPARE(parsed->settings.primary_address[0], address1);
  QCOMPARE(parsed->settings.card_installed, card);
  QVERIFY(parsed->settings.password.IsEmpty());
}

void SettingsFileTest::RefusesMalformedFile_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("problem");

  const QByteArray lines7 = "0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n\r\n";
  QTest::newRow("empty file") << QByteArray() << "holds 0 lines";
  QTest::newRow("seven lines") << lines7 << "holds 7 lines";
  QTest::newRow("one line") << QByteArray("0\r\n") << "holds 1 line;";
  // Written by a Linux editor: the message says why eight lines read as one.
  QTest::newRow("lines ended by LF alone")
      << QByteArray("0\n1\n2\n3\n4\n5\n\n1\n")
      << "holds 1 line; it needs eight: three board indices, three primary addresses, the "
         "password and the card-installed flag (its lines end in LF alone; each line must end in "
         "CR LF";
  QTest::newRow("card flag 2") << lines7 + "2\r\n"
                               << "\"2\" on line 8";
  QTest::newRow("card flag negative") << lines7 + "-1\r\n"
                                      << "\"-1\" on line 8";
  QTest::newRow("card flag not a number") << lines7 + "yes\r\n"
                                          << "\"yes\" on line 8";
  QTest::newRow("card flag empty") << lines7 + "\r\n"
                                   << "\"\" on line 8";
}

void SettingsFileTest::RefusesMalformedFile() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, problem);
  const auto parsed = settings_file::Parse(bytes);
  QVERIFY(!parsed.Ok());
  QVERIFY2(parsed.Error().contains(problem), qPrintable(parsed.Error()));
}

void SettingsFileTest::WritesEightCrLfLinesAndReadsThemBack() {
  StationDir dir;
  StationSettings settings;
  settings.board_index = {"0", "1", "12"};
  settings.primary_address = {" 3", "4", "5"};
  settings.card_installed = true;
  QVERIFY(settings_file::Save(dir.Path("CommandsParams.ini"), settings).Ok());
  QCOMPARE(dir.Read("CommandsParams.ini"), QByteArray("0\r\n1\r\n12\r\n 3\r\n4\r\n5\r\n\r\n1\r\n"));

  const auto loaded = settings_file::Load(dir.Path("CommandsParams.ini"));
  QVERIFY(loaded.Ok());
  QCOMPARE(loaded->settings.board_index, settings.board_index);
  QCOMPARE(loaded->settings.primary_address, settings.primary_address);
  QCOMPARE(loaded->settings.card_installed, true);
}

void SettingsFileTest::FailedSaveKeepsOldFile() {
  StationDir dir;
  dir.WriteDefaultSettings();
  const QByteArray before = dir.Read("CommandsParams.ini");
  StationSettings settings;
  settings.board_index = {QStringLiteral("\u03A9"), "1", "2"};  // not in the code page
  const QString error = settings_file::Save(dir.Path("CommandsParams.ini"), settings).Error();
  QVERIFY(error.contains(dir.Path("CommandsParams.ini")));
  QCOMPARE(dir.Read("CommandsParams.ini"), before);
}

QTEST_MAIN(SettingsFileTest)
#include "test_settings_file.moc"
