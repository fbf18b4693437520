/*
 * Checks how a failed GPIB driver call is turned into text for the operator and how it is
 * reported. FormatIbsta, FormatIberr and FormatIbcnt each give one line starting with CR LF, and
 * FormatIberr gives nothing for a code it has no name for. GpibErrorMessage puts those lines after
 * a caption with no trailing break. ReportGpibError shows that message in a dialog and afterwards
 * calls ibonl on the failing board. ScriptedDialogs and RecordingGpibBoard stand in for the dialog
 * and the driver, so the text, the dialog settings and the order of calls can all be checked.
 */
#include <QTest>

#include "core/loading/GpibErrorReport.h"
#include "support/RecordingGpibBoard.h"
#include "support/ScriptedDialogs.h"

namespace {

// Every formatted line starts with this, so joining lines needs no separator.
const QString kCrLf = QStringLiteral("\r\n");

// Narrows to the driver's 16-bit fields. Every value passed here fits, and -1 is the pattern with
// all 16 bits set.
GpibStatus Status(int ibsta, int iberr, int ibcnt) {
  return {static_cast<std::int16_t>(ibsta), static_cast<std::int16_t>(iberr),
          static_cast<std::int16_t>(ibcnt)};
}

}  // namespace

// The decoding of a failed driver call that the operator reads.
class GpibErrorReportTest : public QObject {
  Q_OBJECT
 private slots:
  void FormatIbstaNamesSetBitsInOrder_data();
  void FormatIbstaNamesSetBitsInOrder();
  void FormatIberrNamesKnownCodesOnly_data();
  void FormatIberrNamesKnownCodesOnly();
  void FormatIbcntShowsSixteenBitHex_data();
  void FormatIbcntShowsSixteenBitHex();
  void MessageJoinsPartsWithoutTrailingBreak_data();
  void MessageJoinsPartsWithoutTrailingBreak();
  void ReportWaitsForOperatorThenTakesFailedBoardOffline();
};

// A named bit on its own is shown in hex without leading zeros, with its name after a space inside
// < >. Bits 0x0400 and 0x0200 have no name and show empty brackets. Several bits are named from
// the highest down.
void GpibErrorReportTest::FormatIbstaNamesSetBitsInOrder_data() {
  QTest::addColumn<int>("ibsta");
  QTest::addColumn<QString>("line");

  const QList<QPair<int, QString>> bits = {
      {0x8000, "8000 < ERR>"},  {0x4000, "4000 < TIMO>"}, {0x2000, "2000 < END>"},
      {0x1000, "1000 < SRQI>"}, {0x0800, "800 < RQS>"},   {0x0100, "100 < CMPL>"},
      {0x0080, "80 < LOK>"},    {0x0040, "40 < REM>"},    {0x0020, "20 < CIC>"},
      {0x0010, "10 < ATN>"},    {0x0008, "8 < TACS>"},    {0x0004, "4 < LACS>"},
      {0x0002, "2 < DTAS>"},    {0x0001, "1 < DCAS>"}};
  for (const auto& [bit, line] : bits) {
    QTest::addRow("bit 0x%04x", bit) << bit << QStringLiteral("ibsta = &H") + line;
  }
  QTest::newRow("0x0400 has no name") << 0x0400 << "ibsta = &H400 <>";
  QTest::newRow("0x0200 has no name") << 0x0200 << "ibsta = &H200 <>";
  QTest::newRow("nothing set") << 0 << "ibsta = &H0 <>";
  // 0x8128 = 0x8000 + 0x0100 + 0x0020 + 0x0008, hence ERR CMPL CIC TACS.
  QTest::newRow("failure with board bits") << 0x8128 << "ibsta = &H8128 < ERR CMPL CIC TACS>";
  // -1 is shown as FFFF, so ibsta is formatted as an unsigned 16-bit value.
  QTest::newRow("every bit, shown as -1")
      << -1 << "ibsta = &HFFFF < ERR TIMO END SRQI RQS CMPL LOK REM CIC ATN TACS LACS DTAS DCAS>";
}

void GpibErrorReportTest::FormatIbstaNamesSetBitsInOrder() {
  QFETCH(int, ibsta);
  QFETCH(QString, line);
  QCOMPARE(FormatIbsta(Status(ibsta, 0, 0)), kCrLf + line);
}

// Codes 0–7, 10–12, 14–16 and 20 have text. The gaps between them, larger codes and negative codes
// give an empty string, not a line.
void GpibErrorReportTest::FormatIberrNamesKnownCodesOnly_data() {
  QTest::addColumn<int>("iberr");
  QTest::addColumn<QString>("line");

  const QList<QPair<int, QString>> known = {
      {0, "EDVR <DOS Error>"},         {1, "ECIC <Not CIC>"},
      {2, "ENOL <No Listener>"},       {3, "EADR <Address Error>"},
      {4, "EARG <Invalid argument>"},  {5, "ESAC <Not Sys Ctrlr>"},
      {6, "EABO <Op. aborted>"},       {7, "ENEB <No GPIB board>"},
      {10, "EOIP <Async I/O in prg>"}, {11, "ECAP <No capability>"},
      {12, "EFSO <File sys. error>"},  {14, "EBUS <Command error>"},
      {15, "ESTB <Status byte lost>"}, {16, "ESRQ <SRQ stuck high>"},
      {20, "ETAB <Table overflow>"}};
  for (const auto& [code, text] : known) {
    QTest::addRow("code %d", code) << code << kCrLf + QStringLiteral("iberr = ") + text;
  }
  for (const int code : {8, 9, 13, 17, 18, 19, 21, 255, 32767, -1, -32768}) {
    QTest::addRow("code %d has no text", code) << code << QString();
  }
}

void GpibErrorReportTest::FormatIberrNamesKnownCodesOnly() {
  QFETCH(int, iberr);
  QFETCH(QString, line);
  QCOMPARE(FormatIberr(Status(0x8000, iberr, 0)), line);
}

// ibcnt is shown as unsigned 16-bit hex in upper case without leading zeros, so -1 gives FFFF and
// -32768 gives 8000.
void GpibErrorReportTest::FormatIbcntShowsSixteenBitHex_data() {
  QTest::addColumn<int>("ibcnt");
  QTest::addColumn<QString>("hex");
  QTest::newRow("zero") << 0 << "0";
  QTest::newRow("upper-case digits") << 10 << "A";
  QTest::newRow("500") << 500 << "1F4";
  QTest::newRow("highest") << 32767 << "7FFF";
  QTest::newRow("minus one") << -1 << "FFFF";
  QTest::newRow("lowest") << -32768 << "8000";
}

void GpibErrorReportTest::FormatIbcntShowsSixteenBitHex() {
  QFETCH(int, ibcnt);
  QFETCH(QString, hex);
  QCOMPARE(FormatIbcnt(Status(0x8000, 0, ibcnt)), kCrLf + QStringLiteral("ibcnt = 0x") + hex);
}

void GpibErrorReportTest::MessageJoinsPartsWithoutTrailingBreak_data() {
  QTest::addColumn<int>("iberr");
  QTest::addColumn<QString>("message");
  QTest::newRow("named code") << 7
                              << "Error SendIFC.\r\nibsta = &H8000 < ERR>\r\n"
                                 "iberr = ENEB <No GPIB board>\r\nibcnt = 0x0";
  // A code without text drops the whole iberr line, and the message still ends without a CR LF.
  QTest::newRow("code without text leaves out its line")
      << 8 << "Error SendIFC.\r\nibsta = &H8000 < ERR>\r\nibcnt = 0x0";
}

void GpibErrorReportTest::MessageJoinsPartsWithoutTrailingBreak() {
  QFETCH(int, iberr);
  QFETCH(QString, message);
  QCOMPARE(GpibErrorMessage(QStringLiteral("Error SendIFC."), Status(0x8000, iberr, 0)), message);
}

// The scripted status on the sending call is ibsta 0x8100, iberr 2 and ibcnt 500 (0x1F4). It is
// decoded into the dialog text. The call count taken while the dialog is up shows that ibonl only
// comes after the operator has closed it.
void GpibErrorReportTest::ReportWaitsForOperatorThenTakesFailedBoardOffline() {
  ScriptedDialogs dialogs;
  RecordingGpibBoard board;
  board.next_statuses = {Status(0x8000 | 0x0100, 2, 500)};
  // The failing call is made on board 3, address 9. It is the first recorded call, and it carries
  // the scripted status.
  board.Send(3, 9, "X", GpibDriver::kNLend);
  qsizetype calls_while_shown = -1;
  dialogs.on_message = [&](const ScriptedDialogs::Shown&) {
    calls_while_shown = board.calls.size();
  };

  ReportGpibError(QStringLiteral("Error Sending Command Line."), 3, board, dialogs);

  QCOMPARE(dialogs.messages.size(), 1);
  const ScriptedDialogs::Shown& shown = dialogs.messages.first();
  QCOMPARE(shown.text, QStringLiteral("Error Sending Command Line.\r\nibsta = &H8100 < ERR CMPL>"
                                      "\r\niberr = ENOL <No Listener>\r\nibcnt = 0x1F4"));
  QCOMPARE(shown.title, QStringLiteral("Error"));
  QCOMPARE(shown.buttons, MessageButtons::Ok);
  QCOMPARE(shown.icon, MessageIcon::Exclamation);
  QCOMPARE(calls_while_shown, 1);
  QCOMPARE(board.calls.size(), 2);
  QCOMPARE(board.calls[1].name, QStringLiteral("ibonl"));
  QCOMPARE(board.calls[1].board, 3);  // the board of the failed call, not unit 0
  QCOMPARE(board.calls[1].address, 0);
}

QTEST_MAIN(GpibErrorReportTest)
#include "test_gpib_error_report.moc"
