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
#include "support/MainWindowControls.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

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
  void UnwritableTraceIsToldOnceAndLoadsGoOn();
};

void GpibTraceTest::RowsOfALoadWithAFailingCall() {
  QTemporaryDir folder;
  BoardTable table;
  table.Set(2, {SimulatedBoardKind(), QStringLiteral("absent=4"), 1});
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

void GpibTraceTest::UnwritableTraceIsToldOnceAndLoadsGoOn() {
  StationDir dir;
  dir.WriteStation({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
  dir.Write(QStringLiteral("GpibBoards.ini"), "0=simulated\r\n");
  // Nothing can write a file where a folder of its name stands, whoever runs the tests.
  QVERIFY(QDir(dir.Path(".")).mkdir(QStringLiteral("GpibTrace.csv")));
  RunningStation station(StandardBoardKinds());
  QVERIFY(station.Start());

  QVERIFY(station.Load());
  QVERIFY(station.Load());

  QCOMPARE(Ui(station.window()).ReadingsList->count(), 6);
  QCOMPARE(station.dialogs.messages.size(), 1);
  const QString told = station.dialogs.messages[0].text;
  QVERIFY2(told.startsWith("The bus trace " + dir.Path("GpibTrace.csv") + " cannot be written: "),
           qPrintable(told));
  QVERIFY(
      told.endsWith("\r\nLoads go on; the calls are traced again once the file can be "
                    "written."));
}

QTEST_MAIN(GpibTraceTest)
#include "test_gpib_trace.moc"
