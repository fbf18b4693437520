#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include "core/bus/BusPort.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/SimulatedBoard.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/loading/LoadSequence.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"
#include "ui/station/ActionsLogView.h"

namespace {

class WindowlessSink : public LoadSink {
 public:
  void InsertLogLine(const QString&) override {}
  QTime CurrentTime() override { return QTime(8, 0); }
  void ShowError(const QString& text) override { boxes << text; }
  void BusBusy(bool) override {}
  QStringList boxes;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The records of a trace without their time and duration, which the test cannot know; each is
// checked for its form.
QStringList Records(const QByteArray& bytes) {
  QStringList records = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
  if (records.isEmpty() || !records.last().isEmpty()) return {"no CR LF at the end"};
  records.removeLast();
  static const QRegularExpression row(
      QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3},(.*),\\d+$"));
  for (qsizetype i = 1; i < records.size(); ++i) {
    const QRegularExpressionMatch match = row.match(records[i]);
    records[i] = match.hasMatch() ? match.captured(1) : "malformed: " + records[i];
  }
  return records;
}

const QString kHeader =
    QStringLiteral("time,board,kind,call,address,count,data,ibsta,iberr,ibcnt,micros");

GpibTrace::Row SomeRow() {
  GpibTrace::Row row;
  row.start = QDateTime::currentDateTime();
  row.board = 0;
  row.kind = QStringLiteral("simulated");
  row.call = QStringLiteral("SendIFC");
  row.status = {0x0120, 0, 0};
  return row;
}

}  // namespace

// The bus trace, GpibTrace.csv: one row per driver call.
class GpibTraceTest : public QObject {
  Q_OBJECT
 private slots:
  void RowsOfALoadWithAFailingCall();
  void TimeIsLocalWithMilliseconds();
  void RotatesPastTheSizeLimit();
  void UnwritableTraceIsToldOnceAndLoadsGoOn_data();
  void UnwritableTraceIsToldOnceAndLoadsGoOn();
  void CellsThatASpreadsheetRunsAsFormulasAreGuarded_data();
  void CellsThatASpreadsheetRunsAsFormulasAreGuarded();
  void RowAfterALineCutShortStartsALineOfItsOwn();
};

void GpibTraceTest::RowsOfALoadWithAFailingCall() {
  QTemporaryDir folder;
  BoardTable table;
  table.Set(2, Must(ReadBoardEntry(SimulatedBoardKind(), QStringLiteral("absent=4"))));
  StationBus bus(table, StandardBoardKinds(), std::make_unique<GpibTrace>(folder.path()));
  DirectBus direct(bus);
  LoadInputs inputs;
  inputs.command_lines = {QString::fromUtf8("DISP \"a,b\" \u00B5\t\u0001\\\u20AC"),
                          QString::fromUtf8("LF\nCR\r\u0081 \u00FF")};
  inputs.interface_slots[2] = {true, QStringLiteral("2"), QStringLiteral("4")};
  inputs.card_installed = true;
  WindowlessSink sink;
  LoadSequence sequence(inputs, direct, sink);
  sequence.Start({});
  QCOMPARE(sink.boxes.size(), 2);

  QCOMPARE(Records(ReadFile(folder.filePath("GpibTrace.csv"))),
           (QStringList{kHeader, "2,simulated,SendIFC,,,,0x0120,0,0",
                        QString::fromUtf8("2,simulated,Send,4,16,\"DISP \"\"a,b\"\" \u00B5\\t\\x01"
                                          "\\\\\u20AC\",0x8120,2,0"),
                        "2,simulated,ibonl,,,,0x0100,0,0",
                        QString::fromUtf8("2,simulated,Send,4,9,LF\\nCR\\r\\x81 \u00FF,0x8120,2,0"),
                        "2,simulated,ibonl,,,,0x0100,0,0"}));
}

void GpibTraceTest::TimeIsLocalWithMilliseconds() {
  QTemporaryDir folder;
  GpibTrace trace(folder.path());
  GpibTrace::Row row = SomeRow();
  row.start = QDateTime(QDate(2026, 12, 13), QTime(9, 41, 7, 123));
  row.micros = 1234567;
  trace.Append(row);
  QCOMPARE(ReadFile(folder.filePath("GpibTrace.csv")),
           kHeader.toUtf8() +
               "\r\n2026-12-13T09:41:07.123,0,simulated,SendIFC,,,,0x0120,0,0,"
               "1234567\r\n");
}

void GpibTraceTest::RotatesPastTheSizeLimit() {
  QTemporaryDir folder;
  const QString path = folder.filePath("GpibTrace.csv");
  const QString old_path = folder.filePath("GpibTrace.1.csv");
  const QByteArray full = kHeader.toUtf8() + "\r\n" +
                          QByteArray(int(GpibTrace::kSizeLimit) - kHeader.size() - 12, 'x') +
                          "\r\n";
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(full);
    QFile old(old_path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older trace\r\n");
  }
  GpibTrace trace(folder.path());

  trace.Append(SomeRow());  // passes the limit
  QVERIFY(!QFile::exists(path));
  const QByteArray rotated = ReadFile(old_path);
  QVERIFY(rotated.startsWith(full));
  QCOMPARE(Records(rotated.mid(full.size() - 2)).size(), 2);

  trace.Append(SomeRow());
  QCOMPARE(Records(ReadFile(path)), (QStringList{kHeader, "0,simulated,SendIFC,,,,0x0120,0,0"}));
  QVERIFY(trace.TakeProblemToTell().isEmpty());
}

void GpibTraceTest::UnwritableTraceIsToldOnceAndLoadsGoOn_data() {
  QTest::addColumn<QString>("entry");  // what stands at GpibTrace.csv
  QTest::addColumn<QString>("problem");
  // Nothing can write a file where a folder of its name stands, whoever runs the tests.
  QTest::newRow("folder") << "folder"
                          << "it is a folder";
  QTest::newRow("FIFO with a reader") << "FIFO with a reader"
                                      << "it is a FIFO (named pipe), and the station writes only "
                                         "regular files in its folder";
  QTest::newRow("FIFO without a reader") << "FIFO"
                                         << "it is a FIFO (named pipe)";
}

void GpibTraceTest::UnwritableTraceIsToldOnceAndLoadsGoOn() {
  QFETCH(QString, entry);
  QFETCH(QString, problem);
  StationDir dir;
  dir.WriteStation({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
  dir.Write(QStringLiteral("GpibBoards.ini"), "0=simulated\r\n");
  const QByteArray trace = QFile::encodeName(dir.Path("GpibTrace.csv"));
  int reader = -1;
  if (entry == QLatin1String("folder")) {
    QVERIFY(QDir(dir.Path(".")).mkdir(QStringLiteral("GpibTrace.csv")));
  } else {
    QVERIFY(::mkfifo(trace.constData(), 0644) == 0);
    // A reader that reads nothing: a write would fill the pipe and wait, and once the reader
    // goes, end the station by SIGPIPE.
    if (entry.contains(QLatin1String("reader"))) {
      reader = ::open(trace.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      QVERIFY(reader >= 0);
    }
  }
  RunningStation station(dir.Folder(), StandardBoardKinds());
  QVERIFY(station.Start());

  QVERIFY(station.Load());
  if (reader >= 0) ::close(reader);
  QVERIFY(station.Load());

  QCOMPARE(Control<ActionsLogView>(station.window(), "ReadingsList")->count(), 6);
  QCOMPARE(station.dialogs.messages.size(), 1);
  const QString told = station.dialogs.messages[0].text;
  QVERIFY2(told.startsWith("The bus trace " + dir.Path("GpibTrace.csv") +
                           " cannot be written: " + problem),
           qPrintable(told));
  QVERIFY(
      told.endsWith("\r\nLoads go on; the calls are traced again once the file can be "
                    "written."));
}

void GpibTraceTest::CellsThatASpreadsheetRunsAsFormulasAreGuarded_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("cells");  // kind, call, address, count, data
  QTest::newRow("plain command") << "simulated" << QByteArray("*RST") << "simulated,Send,5,4,*RST";
  QTest::newRow("= runs a command") << "simulated" << QByteArray("=cmd|' /C calc'!A0")
                                    << "simulated,Send,5,18,'=cmd|' /C calc'!A0";
  QTest::newRow("@ and a comma") << "simulated" << QByteArray("@SUM(A1,A2)")
                                 << "simulated,Send,5,11,\"'@SUM(A1,A2)\"";
  QTest::newRow("+") << "simulated" << QByteArray("+1+cmd") << "simulated,Send,5,6,'+1+cmd";
  QTest::newRow("-") << "simulated" << QByteArray("-2") << "simulated,Send,5,2,'-2";
  QTest::newRow("an apostrophe of its own gets one more")
      << "simulated" << QByteArray("'=x") << "simulated,Send,5,3,''=x";
  QTest::newRow("tab and CR are written escaped, never first")
      << "simulated" << QByteArray("\t=1\r") << "simulated,Send,5,4,\\t=1\\r";
  QTest::newRow("= inside") << "simulated" << QByteArray("A=1") << "simulated,Send,5,3,A=1";
  QTest::newRow("a kind cell too") << "=kind" << QByteArray("X") << "'=kind,Send,5,1,X";
}

void GpibTraceTest::CellsThatASpreadsheetRunsAsFormulasAreGuarded() {
  QFETCH(QString, kind);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, cells);
  GpibTrace::Row row = SomeRow();
  row.kind = kind;
  row.call = QStringLiteral("Send");
  row.address = 5;
  row.bytes = bytes;
  const QString text = GpibTrace::RowText(row);
  // The time and the board hold no comma.
  const qsizetype after_time = text.indexOf(QLatin1Char(','));
  const QString rest = text.mid(text.indexOf(QLatin1Char(','), after_time + 1) + 1);
  QVERIFY2(rest.startsWith(cells + QStringLiteral(",0x0120,")), qPrintable(text));
}

void GpibTraceTest::RowAfterALineCutShortStartsALineOfItsOwn() {
  QTemporaryDir folder;
  const QString path = folder.filePath("GpibTrace.csv");
  const QByteArray cut = kHeader.toUtf8() + "\r\n2026-12-13T09:41:07.123,0,simul";
  {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(cut) == cut.size());
  }
  GpibTrace trace(folder.path());
  trace.Append(SomeRow());
  const QByteArray written = ReadFile(path);
  QVERIFY(written.startsWith(cut + "\r\n"));
  QCOMPARE(Records(written.mid(cut.size() + 2)).size(), 1);
  QVERIFY(trace.TakeProblemToTell().isEmpty());
}

QTEST_MAIN(GpibTraceTest)
#include "test_gpib_trace.moc"
