#include <QTest>

#include "core/text/CodePage.h"

// The one search for a character the station's code page cannot hold, used by Load Test and by
// the guide editor before anything reaches an instrument or a file.
class CodePageTest : public QObject {
  Q_OBJECT
 private slots:
  void FirstOutside_data();
  void FirstOutside();
  void EveryByteReadsAndWritesBackUnchanged();
};

void CodePageTest::FirstOutside_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("ignored");
  QTest::addColumn<int>("position");
  QTest::addColumn<QString>("described");

  QTest::newRow("plain ASCII") << QStringLiteral("*RST;CONF:VOLT") << QString() << -1 << QString();
  QTest::newRow("euro and no-break space are held")
      << QStringLiteral("5 \u20AC\u00A0") << QString() << -1 << QString();
  QTest::newRow("basic plane") << QStringLiteral("V\u0100x") << QString() << 1
                               << QStringLiteral("\"\u0100\" (U+0100)");
  QTest::newRow("surrogate pair whole") << QStringLiteral("a\U0001F600b") << QString() << 1
                                        << QStringLiteral("\"\U0001F600\" (U+1F600)");
  QTest::newRow("lone high surrogate")
      << (QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b")) << QString() << 1
      << (QStringLiteral("\"") + QChar(0xD83D) + QStringLiteral("\" (U+D83D)"));
  QTest::newRow("ignored marks passed over")
      << (QStringLiteral("a") + QChar(QChar::ParagraphSeparator) + QStringLiteral("\u2603"))
      << QString(QChar(QChar::ParagraphSeparator)) << 2 << QStringLiteral("\"\u2603\" (U+2603)");
}

void CodePageTest::FirstOutside() {
  QFETCH(QString, text);
  QFETCH(QString, ignored);
  QFETCH(int, position);
  QFETCH(QString, described);
  const OutsideCodePage found = FirstCharacterOutsideCodePage(text, ignored);
  QCOMPARE(found.position, position);
  QCOMPARE(found.Found(), position >= 0);
  if (found.Found()) QCOMPARE(found.Describe(text), described);
}

void CodePageTest::EveryByteReadsAndWritesBackUnchanged() {
  QByteArray all;
  for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
  const QString text = DecodeCodePage(all);
  QVERIFY(!FirstCharacterOutsideCodePage(text).Found());
  QCOMPARE(EncodeCodePage(text).value(), all);
}

QTEST_GUILESS_MAIN(CodePageTest)
#include "test_code_page.moc"
