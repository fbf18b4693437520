// The Bus Explorer's session without its window, on real station folders: the station's board
// table, drivers, trace and board locks on a real bus worker, with simulated boards and a "++"
// adapter stand-in on 127.0.0.1. What a scan finds, identify answers, Enter's choice between query
// and write, failed calls as log lines, the command history, and the board lock another program
// holds.

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "PlusPlusStandIn.h"
#include "StandInEndpoints.h"
#include "core/bus/BoardLocks.h"
#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/explorer/ExplorerSession.h"
#include "support/Must.h"

namespace {

// A station folder with a board table, and the explorer's session on it as the program makes it.
class Explorer {
 public:
  explicit Explorer(const QByteArray& table) {
    QFile file(dir_.filePath(QStringLiteral("GpibBoards.ini")));
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
      qFatal("cannot write the board table");
    file.close();
    const BoardKinds kinds = StandardBoardKinds();
    const BoardTable read = Must(ReadBoardTable(file.fileName(), kinds));
    auto bus = std::make_unique<StationBus>(read, kinds, std::make_unique<GpibTrace>(dir_.path()));
    bus->SetLocks(std::make_unique<BoardLocks>(dir_.path()));
    worker_.Install(std::move(bus));
    session_ = std::make_unique<ExplorerSession>(read, worker_);
  }

  QString path() const { return dir_.path(); }
  ExplorerSession& session() { return *session_; }
  BusWorker& worker() { return worker_; }
  // Waits, the test's event loop running, until what was asked is done.
  bool Settled() {
    return QTest::qWaitFor([this] { return !session_->Busy(); }, 60000);
  }
  QString Trace() const {
    QFile file(dir_.filePath(QStringLiteral("GpibTrace.csv")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

 private:
  QTemporaryDir dir_;
  BusWorker worker_;
  std::unique_ptr<ExplorerSession> session_;
};

QStringList Lines(const QStringList& log, qsizetype from) { return log.mid(from); }

}  // namespace

class ExplorerSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void FindsIdentifiesAndTalksOnEachKind_data();
  void FindsIdentifiesAndTalksOnEachKind();
  void EnterQueriesALineEndingInAQuestionMark_data();
  void EnterQueriesALineEndingInAQuestionMark();
  void UpAndDownRecallEarlierLines();
  void TextOutsideTheCodePageIsALogLine();
  void WaitsOnTheWorkerForABoardAnotherProgramHolds();
  void AnotherBoardForgetsWhatTheScanFound();
};

void ExplorerSessionTest::FindsIdentifiesAndTalksOnEachKind_data() {
  QTest::addColumn<QString>("table");  // with the stand-in's {port}
  QTest::addColumn<QString>("answer");
  QTest::newRow("simulated") << QStringLiteral("0=simulated instruments=5,7\n")
                             << QStringLiteral("Quarvel,Simulated instrument,0-7,1.0");
  QTest::newRow("prologix-tcp") << QStringLiteral("0=prologix-tcp 127.0.0.1:{port}\n")
                                << QStringLiteral("Stand-in,++ instrument,7,1.0");
}

void ExplorerSessionTest::FindsIdentifiesAndTalksOnEachKind() {
  QFETCH(QString, table);
  QFETCH(QString, answer);
  PlusPlusStandIn adapter(PlusPlusStandIn::Firmware::kPrologix, {5, 7});
  StandInServer server(&adapter);
  Explorer explorer(
      table.replace(QStringLiteral("{port}"), QString::number(server.port())).toUtf8());
  ExplorerSession& session = explorer.session();

  session.Scan();
  QVERIFY(explorer.Settled());
  QCOMPARE(session.Instruments(), (std::vector<int>{5, 7}));
  QCOMPARE(session.ChosenAddress(), 5);  // the first found
  QVERIFY(session.Answer(5).isEmpty());  // a scan sends no *IDN?
  QVERIFY2(session.Log().constLast().startsWith(
               QStringLiteral("FindLstn on board 0: listeners at 5, 7")),
           qPrintable(session.Log().join('\n')));

  session.ChooseAddress(7);
  session.Identify();
  QVERIFY(explorer.Settled());
  QCOMPARE(session.Answer(7), answer);
  QVERIFY(session.Answer(5).isEmpty());

  // Every action goes into the log with its outcome and duration; a failed read is a line too.
  qsizetype from = session.Log().size();
  session.Enter(QStringLiteral("*IDN?"));
  session.Poll();
  session.Read();
  QVERIFY(explorer.Settled());
  const QStringList lines = Lines(session.Log(), from);
  QCOMPARE(lines.size(), 4);
  QVERIFY2(lines[0].startsWith(QStringLiteral("Send to address 7 on board 0: sent \"*IDN?")),
           qPrintable(lines[0]));
  QVERIFY2(lines[1].startsWith(
               QStringLiteral("Receive from address 7 on board 0: \"%1\" (").arg(answer)),
           qPrintable(lines[1]));
  QVERIFY2(lines[2].startsWith(
               QStringLiteral("ReadStatusByte from address 7 on board 0: status byte 0 (")),
           qPrintable(lines[2]));
  // A read time-out, in the report's words (the status bits beside TIMO are the kind's own).
  QVERIFY2(lines[3].startsWith(QStringLiteral("Receive from address 7 on board 0: Error Receive. "
                                              "ibsta = &HC1")),
           qPrintable(lines[3]));
  QVERIFY2(lines[3].contains(QStringLiteral(" ERR TIMO CMPL")), qPrintable(lines[3]));
  QVERIFY2(lines[3].contains(QStringLiteral("> iberr = EABO <Op. aborted> ibcnt = 0x0 (")),
           qPrintable(lines[3]));
  QVERIFY(lines[3].endsWith(QStringLiteral(" ms)")));
  QCOMPARE(session.LogText(), session.Log().join(QLatin1Char('\n')) + QLatin1Char('\n'));

  // The same calls as the station's, in its trace.
  const QString trace = explorer.Trace();
  for (const char* call : {",FindLstn,", ",Send,7,", ",Receive,7,", ",ReadStatusByte,7,"}) {
    QVERIFY2(trace.contains(QLatin1String(call)), call);
  }
}

void ExplorerSessionTest::EnterQueriesALineEndingInAQuestionMark_data() {
  QTest::addColumn<QString>("line");
  QTest::addColumn<QStringList>("calls");  // the start of each log line
  const QString send = QStringLiteral("Send to address 5 on board 0");
  const QString receive = QStringLiteral("Receive from address 5 on board 0: \"+0,\"No error\"\"");
  QTest::newRow("query") << QStringLiteral("SYST:ERR?") << QStringList{send, receive};
  QTest::newRow("query, spaces after")
      << QStringLiteral("SYST:ERR?  ") << QStringList{send, receive};
  QTest::newRow("write") << QStringLiteral("VOLT 12.0;CURR 0.5") << QStringList{send};
  QTest::newRow("question mark inside") << QStringLiteral("SYST:ERR?;*CLS") << QStringList{send};
  QTest::newRow("blank line") << QStringLiteral("   ") << QStringList{};
}

void ExplorerSessionTest::EnterQueriesALineEndingInAQuestionMark() {
  QFETCH(QString, line);
  QFETCH(QStringList, calls);
  Explorer explorer("0=simulated instruments=5\n");
  ExplorerSession& session = explorer.session();
  session.ChooseAddress(5);
  session.Enter(line);
  QVERIFY(explorer.Settled());
  QCOMPARE(session.Log().size(), calls.size());
  for (qsizetype i = 0; i < calls.size(); ++i) {
    QVERIFY2(session.Log()[i].startsWith(calls[i]), qPrintable(session.Log()[i]));
  }
  // Nothing left waiting to be read: the write was not taken for a query.
  session.Poll();
  QVERIFY(explorer.Settled());
  QVERIFY2(session.Log().constLast().contains(QStringLiteral("status byte 0 (")),
           qPrintable(session.Log().constLast()));
}

void ExplorerSessionTest::UpAndDownRecallEarlierLines() {
  Explorer explorer("0=simulated\n");
  ExplorerSession& session = explorer.session();
  QVERIFY(!session.HistoryUp(QString()));
  for (const char* line : {"*RST", "VOLT 1", "VOLT 1", "*IDN?"}) session.Enter(QLatin1String(line));
  QVERIFY(explorer.Settled());
  // A line entered twice in a row is kept once.
  QCOMPARE(session.HistoryUp(QStringLiteral("CURR")), QStringLiteral("*IDN?"));
  QCOMPARE(session.HistoryUp(QString()), QStringLiteral("VOLT 1"));
  QCOMPARE(session.HistoryUp(QString()), QStringLiteral("*RST"));
  QVERIFY(!session.HistoryUp(QString()));
  QCOMPARE(session.HistoryDown(), QStringLiteral("VOLT 1"));
  QCOMPARE(session.HistoryDown(), QStringLiteral("*IDN?"));
  QCOMPARE(session.HistoryDown(), QStringLiteral("CURR"));  // the line being typed, given back
  QVERIFY(!session.HistoryDown());
  // A new line starts from the newest again.
  session.Enter(QStringLiteral("OUTP ON"));
  QVERIFY(explorer.Settled());
  QCOMPARE(session.HistoryUp(QString()), QStringLiteral("OUTP ON"));
}

void ExplorerSessionTest::TextOutsideTheCodePageIsALogLine() {
  Explorer explorer("0=simulated\n");
  ExplorerSession& session = explorer.session();
  session.Enter(QStringLiteral("VOLT \u4E00"));
  session.Poll();  // asked after it, and still made
  QVERIFY(explorer.Settled());
  QCOMPARE(session.Log().size(), 2);
  QVERIFY2(session.Log()[0].startsWith(QStringLiteral("Send to address 1 on board 0: The text")),
           qPrintable(session.Log()[0]));
  QVERIFY(session.Log()[0].contains(QStringLiteral("nothing was sent to the instrument")));
  QVERIFY(!explorer.Trace().contains(QStringLiteral(",Send,")));
}

void ExplorerSessionTest::WaitsOnTheWorkerForABoardAnotherProgramHolds() {
  Explorer explorer("0=simulated instruments=5,7\n");
  ExplorerSession& session = explorer.session();
  BoardLocks other_program(explorer.path());
  QVERIFY(other_program.Hold(0));
  bool busy_shown = false;
  connect(&session, &ExplorerSession::BusyChanged, this,
          [&busy_shown](bool busy) { busy_shown = busy_shown || busy; });
  session.Scan();
  session.Poll();
  // The wait is on the worker: this thread goes on, its events handled, while the scan waits.
  QVERIFY(busy_shown);
  QTRY_VERIFY(explorer.worker().CallInProgress().startsWith(QStringLiteral("Waiting for board 0")));
  QVERIFY(session.Busy());
  QVERIFY(session.Log().isEmpty());
  other_program.Release(0);
  QVERIFY(explorer.Settled());
  QCOMPARE(session.Instruments(), (std::vector<int>{5, 7}));
  QCOMPARE(session.Log().size(), 2);
  // Each action lets the board go after its calls.
  explorer.worker().Flush();
  QVERIFY(other_program.Hold(0, [] { return true; }));
}

void ExplorerSessionTest::AnotherBoardForgetsWhatTheScanFound() {
  Explorer explorer("0=simulated instruments=5,7\n1=simulated instruments=9\n");
  ExplorerSession& session = explorer.session();
  QCOMPARE(session.Boards().size(), std::size_t{10});
  QCOMPARE(session.Boards()[1].Text(), QStringLiteral("1: simulated instruments=9"));
  QCOMPARE(session.Boards()[2].Text(), QStringLiteral("2: linux-gpib"));
  session.Scan();
  session.ChooseBoard(1);  // before the scan of board 0 has come back
  QVERIFY(explorer.Settled());
  QVERIFY(session.Instruments().empty());
  session.Scan();
  QVERIFY(explorer.Settled());
  QCOMPARE(session.Instruments(), std::vector<int>{9});
}

QTEST_MAIN(ExplorerSessionTest)
#include "test_explorer_session.moc"
