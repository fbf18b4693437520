#include <QTest>
#include <QtNumeric>

#include "core/loading/NumberReading.h"

// How a slot box's text becomes the board index or primary address that the driver gets.
class NumberReadingTest : public QObject {
  Q_OBJECT
 private slots:
  void ReadsLeadingNumberAndRoundsForDriver_data();
  void ReadsLeadingNumberAndRoundsForDriver();
};

void NumberReadingTest::ReadsLeadingNumberAndRoundsForDriver_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("read");
  QTest::addColumn<bool>("in_range");
  QTest::addColumn<int>("driver_value");

  QTest::newRow("digit") << "7" << 7.0 << true << 7;
  QTest::newRow("several digits from settings") << "12" << 12.0 << true << 12;
  QTest::newRow("one and a half to two") << "1.5" << 1.5 << true << 2;
  QTest::newRow("two and a half to two") << "2.5" << 2.5 << true << 2;
  QTest::newRow("half to zero") << "0.5" << 0.5 << true << 0;
  QTest::newRow("three and a half to four") << "3.5" << 3.5 << true << 4;
  QTest::newRow("below a half") << "2.49" << 2.49 << true << 2;
  QTest::newRow("above a half") << "2.51" << 2.51 << true << 3;
  QTest::newRow("negative half to even") << "-2.5" << -2.5 << true << -2;
  QTest::newRow("negative half to zero") << "-0.5" << -0.5 << true << 0;
  QTest::newRow("exponent") << "-3e1" << -30.0 << true << -30;
  QTest::newRow("upper-case exponent with sign") << "25E-1" << 2.5 << true << 2;
  QTest::newRow("blanks inside skipped") << " 1 2" << 12.0 << true << 12;
  QTest::newRow("tab and line feed skipped") << "\t9\n" << 9.0 << true << 9;
  QTest::newRow("plus sign") << "+4" << 4.0 << true << 4;
  QTest::newRow("point first") << ".5e1" << 5.0 << true << 5;
  QTest::newRow("trailing text ignored") << "12abc" << 12.0 << true << 12;
  QTest::newRow("second point ends number") << "1.2.3" << 1.2 << true << 1;
  QTest::newRow("comma ends number") << "1,5" << 1.0 << true << 1;
  QTest::newRow("exponent without digits") << "1e" << 1.0 << true << 1;
  QTest::newRow("exponent sign without digits") << "1e+" << 1.0 << true << 1;
  QTest::newRow("carriage return ends number") << "1\r2" << 1.0 << true << 1;
  QTest::newRow("empty text") << "" << 0.0 << true << 0;
  QTest::newRow("no number") << "abc" << 0.0 << true << 0;
  QTest::newRow("sign alone") << "-" << 0.0 << true << 0;
  QTest::newRow("point alone") << "." << 0.0 << true << 0;
  QTest::newRow("hex prefix is no number") << "&H10" << 0.0 << true << 0;
  QTest::newRow("non-ASCII digit ends number") << QString::fromUtf8("4\u0663") << 4.0 << true << 4;
  QTest::newRow("highest") << "32767" << 32767.0 << true << 32767;
  QTest::newRow("lowest") << "-32768" << -32768.0 << true << -32768;
  QTest::newRow("just below highest half") << "32767.4" << 32767.4 << true << 32767;
  QTest::newRow("half below lowest goes to even lowest")
      << "-32768.5" << -32768.5 << true << -32768;
  QTest::newRow("above highest") << "32768" << 32768.0 << false << 0;
  QTest::newRow("half above highest goes to even 32768") << "32767.5" << 32767.5 << false << 0;
  QTest::newRow("below lowest") << "-32769" << -32769.0 << false << 0;
  QTest::newRow("large exponent") << "7e4" << 70000.0 << false << 0;
  QTest::newRow("beyond a double") << "1e999" << qInf() << false << 0;
  QTest::newRow("beyond a double, negative") << "-1e999" << -qInf() << false << 0;
  QTest::newRow("below a double's smallest") << "1e-999" << 0.0 << true << 0;
}

void NumberReadingTest::ReadsLeadingNumberAndRoundsForDriver() {
  QFETCH(QString, text);
  QFETCH(double, read);
  QFETCH(bool, in_range);
  QFETCH(int, driver_value);

  const double value = ReadLeadingNumber(text);
  QCOMPARE(value, read);
  const auto driver = ToDriverInteger(value);
  QCOMPARE(driver.has_value(), in_range);
  if (in_range) QCOMPARE(int(*driver), driver_value);
}

QTEST_MAIN(NumberReadingTest)
#include "test_number_reading.moc"
