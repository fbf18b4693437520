// The Bus Explorer window offscreen, for what only the window shows: Enter and Up in its command
// box, the log lines, the status line and input while a board is held by another program, the
// instrument list, and Copy. What the actions decide is tested on the session itself.

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "core/bus/BoardLocks.h"
#include "core/bus/BusWorker.h"
#include "core/bus/GpibTrace.h"
#include "core/bus/StandardBoardKinds.h"
#include "core/bus/StationBus.h"
#include "core/explorer/ExplorerSession.h"
#include "support/Must.h"
#include "support/WindowControl.h"
#include "ui/explorer/BusExplorerWindow.h"

namespace {

// Sets up the program's bus on one simulated board with instruments at 5 and 7, with locks in a
// temporary folder and no trace. On top of it go a session and a shown window, whose status line
// gets the worker's call in progress. The members are destroyed in reverse order (window, session,
// worker, folder), so the window goes before the session and worker it uses.
class ExplorerWindow {
 public:
  ExplorerWindow() {
    QFile file(dir_.filePath(QStringLiteral("GpibBoards.ini")));
    const QByteArray table = "0=simulated instruments=5,7\n";
    if (!file.open(QIODevice::WriteOnly) || file.write(table) != table.size())
      qFatal("cannot write the board table");
    file.close();
    const BoardKinds kinds = StandardBoardKinds();
    const BoardTable read = Must(ReadBoardTable(file.fileName(), kinds));
    auto bus = std::make_unique<StationBus>(read, kinds, nullptr);
    bus->SetLocks(std::make_unique<BoardLocks>(dir_.path()));
    worker_.Install(std::move(bus));
    session_ = std::make_unique<ExplorerSession>(read, worker_);
    window_ = std::make_unique<BusExplorerWindow>(*session_, dir_.path(),
                                                  [this] { return worker_.CallInProgress(); });
    window_->show();
  }

  QString path() const { return dir_.path(); }
  template <typename T>
  T* Control(const char* name) {
    // The leading :: calls the free function that looks a child widget up by its object name, not
    // this member of the same name.
    return ::Control<T>(*window_, name);
  }
  QStringList LogLines() {
    // Empty lines are dropped, so a trailing newline does not count as a log line.
    return Control<QPlainTextEdit>("txtLog")->toPlainText().split(QLatin1Char('\n'),
                                                                  Qt::SkipEmptyParts);
  }
  ExplorerSession& session() { return *session_; }

 private:
  QTemporaryDir dir_;
  BusWorker worker_;
  std::unique_ptr<ExplorerSession> session_;
  std::unique_ptr<BusExplorerWindow> window_;
};

}  // namespace

class BusExplorerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void EnterInTheCommandBoxQueriesOrWrites_data();
  void EnterInTheCommandBoxQueriesOrWrites();
  void UpRecallsTheLineBefore();
  void WindowTakesInputWhileTheBoardIsHeld();
  void CopyPutsTheLogOnTheClipboard();
};

void BusExplorerWindowTest::EnterInTheCommandBoxQueriesOrWrites_data() {
  QTest::addColumn<QString>("typed");
  // A query logs a Send and then a Receive, while a write logs only its Send.
  QTest::addColumn<QStringList>("calls");  // the start of each new log line
  QTest::newRow("query") << QStringLiteral("*IDN?")
                         << QStringList{"Send to address 5 on board 0: sent \"*IDN?",
                                        "Receive from address 5 on board 0: \"Quarvel,Simulated "
                                        "instrument,0-5,1.0\""};
  QTest::newRow("write") << QStringLiteral("VOLT 12.0;CURR 0.5")
                         << QStringList{"Send to address 5 on board 0: sent \"VOLT 12.0;CURR 0.5"};
}

void BusExplorerWindowTest::EnterInTheCommandBoxQueriesOrWrites() {
  QFETCH(QString, typed);
  QFETCH(QStringList, calls);
  ExplorerWindow window;
  auto* address = window.Control<QSpinBox>("spnAddress");
  // Address 5 is chosen first, since that is where the simulated answer is expected.
  address->setValue(5);
  auto* box = window.Control<QLineEdit>("txtCommand");
  QTest::keyClicks(box, typed);
  QTest::keyClick(box, Qt::Key_Return);
  // The box empties on Return, before the calls have finished on the worker.
  QCOMPARE(box->text(), QString());  // ready for the next line
  QTRY_COMPARE(window.LogLines().size(), calls.size());
  // "Ready" comes back only after the last call, so all log lines are in place when they are
  // checked.
  QTRY_COMPARE(window.Control<QLabel>("lblStatus")->text(), QStringLiteral("Ready"));
  const QStringList lines = window.LogLines();
  for (qsizetype i = 0; i < calls.size(); ++i) {
    QVERIFY2(lines[i].startsWith(calls[i]), qPrintable(lines[i]));
  }
}

void BusExplorerWindowTest::UpRecallsTheLineBefore() {
  ExplorerWindow window;
  auto* box = window.Control<QLineEdit>("txtCommand");
  for (const char* line : {"*RST", "VOLT 1"}) {
    QTest::keyClicks(box, QLatin1String(line));
    QTest::keyClick(box, Qt::Key_Return);
  }
  // A line typed but not yet entered is kept while Up browses the history, and the second Down
  // gives it back.
  QTest::keyClicks(box, QStringLiteral("CU"));
  QTest::keyClick(box, Qt::Key_Up);
  QCOMPARE(box->text(), QStringLiteral("VOLT 1"));
  QTest::keyClick(box, Qt::Key_Up);
  QCOMPARE(box->text(), QStringLiteral("*RST"));
  QTest::keyClick(box, Qt::Key_Down);
  QTest::keyClick(box, Qt::Key_Down);
  QCOMPARE(box->text(), QStringLiteral("CU"));
}

void BusExplorerWindowTest::WindowTakesInputWhileTheBoardIsHeld() {
  ExplorerWindow window;
  BoardLocks other_program(window.path());
  // Another program holds board 0, so the scan has to wait on the worker.
  QVERIFY(other_program.Hold(0));
  QTest::mouseClick(window.Control<QPushButton>("cmdScan"), Qt::LeftButton);
  // The scan waits on the bus worker; the status line says for what, and the window goes on
  // taking input meanwhile.
  QTRY_VERIFY2(window.Control<QLabel>("lblStatus")
                   ->text()
                   .startsWith(QStringLiteral("Busy: Waiting for board 0")),
               qPrintable(window.Control<QLabel>("lblStatus")->text()));
  auto* box = window.Control<QLineEdit>("txtCommand");
  QTest::keyClicks(box, QStringLiteral("SYST:ERR?"));
  QCOMPARE(box->text(), QStringLiteral("SYST:ERR?"));
  // No log line appears while the scan waits, and typing still goes into the box.
  QVERIFY(window.LogLines().isEmpty());
  other_program.Release(0);
  QTRY_COMPARE(window.Control<QLabel>("lblStatus")->text(), QStringLiteral("Ready"));
  auto* list = window.Control<QListWidget>("lstInstruments");
  // The scan found 5 and 7, in that order.
  QCOMPARE(list->count(), 2);
  QCOMPARE(list->item(0)->text(), QStringLiteral("5"));

  // Identify puts the answer beside the chosen address.
  list->setCurrentRow(1);
  // Choosing a row in the list sets the address box to that row's address.
  QCOMPARE(window.Control<QSpinBox>("spnAddress")->value(), 7);
  QTest::mouseClick(window.Control<QPushButton>("cmdIdentify"), Qt::LeftButton);
  // Identify rewrites the chosen row as "address<TAB>answer" and leaves the selection where it
  // was.
  QTRY_COMPARE(list->item(1)->text(), QStringLiteral("7\tQuarvel,Simulated instrument,0-7,1.0"));
  QCOMPARE(list->currentRow(), 1);
}

void BusExplorerWindowTest::CopyPutsTheLogOnTheClipboard() {
  ExplorerWindow window;
  // With nothing waiting at address 1, the read times out and gives a single log line.
  QTest::mouseClick(window.Control<QPushButton>("cmdRead"), Qt::LeftButton);  // times out
  QTRY_COMPARE(window.LogLines().size(), 1);
  QTest::mouseClick(window.Control<QPushButton>("cmdCopy"), Qt::LeftButton);
  const QString copied = QGuiApplication::clipboard()->text();
  QVERIFY2(copied.startsWith(QStringLiteral("Receive from address 1 on board 0: Error Receive.")),
           qPrintable(copied));
  // Copy puts exactly the log's text on the clipboard, with a newline after its line.
  QCOMPARE(copied, window.LogLines().constFirst() + QLatin1Char('\n'));
}

QTEST_MAIN(BusExplorerWindowTest)
#include "test_bus_explorer_window.moc"
