#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include "ui/toolkit/Clickable.h"

class TextBoxTest : public QObject {
  Q_OBJECT
 private slots:
  void LimitsTypingAndPasting_data();
  void LimitsTypingAndPasting();
  void ProgramTextIsNeverCut();
};

void TextBoxTest::LimitsTypingAndPasting_data() {
  QTest::addColumn<int>("limit");
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QString>("after");
  QTest::newRow("paste cut to one character") << 1 << ""
                                              << "12"
                                              << "1";
  QTest::newRow("full box takes no paste") << 1 << "7"
                                           << "3"
                                           << "7";
  QTest::newRow("paste fills the room left") << 5 << "ab"
                                             << "cdefg"
                                             << "abcde";
  QTest::newRow("no limit") << 0 << "ab"
                            << "cdefg"
                            << "abcdefg";
}

void TextBoxTest::LimitsTypingAndPasting() {
  QFETCH(int, limit);
  QFETCH(QString, start);
  QFETCH(QString, pasted);
  QFETCH(QString, after);
  TextBox box;
  box.SetMaxLength(limit);
  box.setText(start);
  box.show();
  QGuiApplication::clipboard()->setText(pasted);
  QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(box.text(), after);
  QTest::keyClicks(&box, QStringLiteral("z"));
  QCOMPARE(box.text().size(),
           limit > 0 ? std::min<qsizetype>(after.size() + 1, limit) : after.size() + 1);
}

void TextBoxTest::ProgramTextIsNeverCut() {
  TextBox box;
  box.SetMaxLength(100);
  const QString long_line(150, QLatin1Char('x'));
  box.setText(long_line);
  QCOMPARE(box.text(), long_line);
  box.show();
  box.end(false);
  QTest::keyClicks(&box, QStringLiteral("y"));  // still over the limit: typing stops
  QCOMPARE(box.text(), long_line);
  QTest::keyClick(&box, Qt::Key_Backspace);  // but the box can be shortened
  QCOMPARE(box.text().size(), 149);

  const QString huge(40000, QLatin1Char('z'));  // past QLineEdit's own limit of 32767
  box.setText(huge);
  QCOMPARE(box.text(), huge);
}

QTEST_MAIN(TextBoxTest)
#include "test_text_box.moc"
