#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "core/bus/BoardTable.h"
#include "core/bus/BusLinks.h"
#include "core/bus/StandardBoardKinds.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"

namespace {

Result<BoardTable> Read(const StationDir& dir, const QByteArray& bytes) {
  dir.Write(QStringLiteral("GpibBoards.ini"), bytes);
  return ReadBoardTable(dir.Path(QStringLiteral("GpibBoards.ini")), StandardBoardKinds());
}

}  // namespace

// The board table, GpibBoards.ini: what each board index stands for.
class BoardTableTest : public QObject {
  Q_OBJECT
 private slots:
  void AdapterKindsLoadTheirLibraryWhenTheTableNamesOne();
  void MissingTableMakesEveryBoardLinuxGpib();
  void ReadsBoardsAndSkipsCommentsAndBlankLines_data();
  void ReadsBoardsAndSkipsCommentsAndBlankLines();
  void RefusesMalformedLine_data();
  void RefusesMalformedLine();
  void TakesKindsItIsGiven();
  void MalformedTableStopsStartup();
};

namespace {

bool BusLinksLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(kBusLinksLibrary);
}

}  // namespace

// A table without adapters and gateways leaves their library (and Qt Network, Qt Serial Port,
// libtirpc) unloaded; the first line naming one loads it, and the library's kinds are the ones
// the table knows by name.
void BoardTableTest::AdapterKindsLoadTheirLibraryWhenTheTableNamesOne() {
  StationDir dir;
  QVERIFY_OK(Read(dir, "0=linux-gpib\r\n1=simulated\r\n"));
  QVERIFY(!BusLinksLoaded());

  const Result<BoardTable> read = Read(dir, "1=simulated\r\n2=prologix-tcp 127.0.0.1:1234\r\n");
  QVERIFY_OK(read);
  QCOMPARE(read->KindName(2), QStringLiteral("prologix-tcp"));
  QVERIFY(BusLinksLoaded());

  void* library =
      dlopen(QFile::encodeName(BusLinksLibraryPath()).constData(), RTLD_NOW | RTLD_NOLOAD);
  QVERIFY(library != nullptr);
  auto* entry =
      reinterpret_cast<decltype(&quarvel_bus_link_kinds)>(dlsym(library, "quarvel_bus_link_kinds"));
  QVERIFY(entry != nullptr);
  const BoardWaits waits;
  BoardKinds linked;
  entry(&waits, &linked);
  QStringList names;
  for (const BoardKind& kind : linked) names.append(kind.name);
  QStringList known;
  for (const char* name : kBusLinkKindNames) known.append(QString::fromLatin1(name));
  QCOMPARE(names, known);
  dlclose(library);
}

void BoardTableTest::MissingTableMakesEveryBoardLinuxGpib() {
  StationDir dir;
  const Result<BoardTable> read =
      ReadBoardTable(dir.Path(QStringLiteral("GpibBoards.ini")), StandardBoardKinds());
  QVERIFY_OK(read);
  for (int board = -1; board <= 12; ++board) {
    QVERIFY(!read->IsListed(board));
    QCOMPARE(read->KindName(board), QStringLiteral("linux-gpib"));
  }
}

void BoardTableTest::ReadsBoardsAndSkipsCommentsAndBlankLines_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::newRow("CR LF") << QByteArray(
      "# Bench 3\r\n; spare\r\n\r\n0=linux-gpib\r\n1=simulated absent=7,9\r\n 4 = simulated \r\n");
  QTest::newRow("LF, no end, Windows-1252 comment") << QByteArray(
      "# Pr\xFC"
      "fplatz\n0=linux-gpib\n   \n1=simulated absent=7,9\n4=simulated");
  QTest::newRow("UTF-8 byte order mark") << QByteArray(
      "\xEF\xBB\xBF"
      "0=linux-gpib\r\n1=simulated absent=7,9\r\n4=simulated\r\n");
}

void BoardTableTest::ReadsBoardsAndSkipsCommentsAndBlankLines() {
  QFETCH(QByteArray, bytes);
  StationDir dir;
  const Result<BoardTable> read = Read(dir, bytes);
  QVERIFY_OK(read);
  QCOMPARE(read->KindName(0), QStringLiteral("linux-gpib"));
  QVERIFY(read->IsListed(0));
  QCOMPARE(read->KindName(1), QStringLiteral("simulated"));
  QCOMPARE(read->Find(1)->args, QStringLiteral("absent=7,9"));
  QVERIFY(!read->IsListed(2));
  QCOMPARE(read->KindName(4), QStringLiteral("simulated"));
  QCOMPARE(read->Find(4)->args, QString());
}

void BoardTableTest::RefusesMalformedLine_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("problem");
  QTest::newRow("unknown kind") << QByteArray("0=simulated\r\n1=ni-488\r\n") << 2
                                << "\"ni-488\" is not a board kind; the kinds are linux-gpib, "
                                   "simulated, prologix-tcp, prologix-serial, ar488-serial, "
                                   "scpi-socket, vxi11";
  QTest::newRow("board index 10") << QByteArray("10=simulated\r\n") << 1
                                  << "the board index \"10\" is not a board from 0 to 9";
  QTest::newRow("negative board index") << QByteArray("# x\n-1=simulated\n") << 2
                                        << "the board index \"-1\" is not a board from 0 to 9";
  QTest::newRow("board index not a number")
      << QByteArray("A=simulated\r\n") << 1 << "the board index \"A\" is not a board from 0 to 9";
  QTest::newRow("no equals sign") << QByteArray("\r\n0 simulated\r\n") << 2
                                  << "\"0 simulated\" has no \"=\"; a line reads BOARD=KIND, for "
                                     "example 0=simulated";
  QTest::newRow("no kind") << QByteArray("3=\r\n") << 1
                           << "board 3 has no kind after \"=\"; the kinds are linux-gpib, "
                              "simulated, prologix-tcp, prologix-serial, ar488-serial, "
                              "scpi-socket, vxi11";
  QTest::newRow("empty absent list")
      << QByteArray("1=simulated absent=\r\n") << 1 << "\"absent=\" lists no primary address";
  QTest::newRow("address out of range") << QByteArray("1=simulated absent=7,31\r\n") << 1
                                        << "the absent address \"31\" is not a primary address "
                                           "from 0 to 30";
  QTest::newRow("address not a number") << QByteArray("1=simulated absent=7,,9\r\n") << 1
                                        << "the absent address \"\" is not a primary address "
                                           "from 0 to 30";
  QTest::newRow("unknown argument") << QByteArray("1=simulated present=7\r\n") << 1
                                    << "\"simulated\" takes \"absent=\" or \"instruments=\" "
                                       "followed by primary addresses separated by commas, not "
                                       "\"present=7\"";
  QTest::newRow("absent and instruments on one line")
      << QByteArray("1=simulated absent=3 instruments=5,7\r\n") << 1
      << "\"absent=\" and \"instruments=\" cannot both be given: \"absent=\" puts an instrument "
         "at every address but those, \"instruments=\" only at those";
  QTest::newRow("empty instrument list") << QByteArray("1=simulated instruments=\r\n") << 1
                                         << "\"instruments=\" lists no primary address";
  QTest::newRow("instrument address out of range")
      << QByteArray("1=simulated instruments=5,40\r\n") << 1
      << "the instrument address \"40\" is not a primary address from 0 to 30";
  QTest::newRow("linux-gpib with arguments") << QByteArray("0=linux-gpib minor=0\r\n") << 1
                                             << "\"linux-gpib\" takes no arguments, not "
                                                "\"minor=0\"";
  QTest::newRow("board listed twice") << QByteArray("2=simulated\r\n2=linux-gpib\r\n") << 2
                                      << "board 2 is listed already on line 1";
}

void BoardTableTest::RefusesMalformedLine() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, line);
  QFETCH(QString, problem);
  StationDir dir;
  const Result<BoardTable> read = Read(dir, bytes);
  QVERIFY(!read);
  QCOMPARE(read.Error(), QStringLiteral("The board table %1, line %2: %3.")
                             .arg(dir.Path("GpibBoards.ini"))
                             .arg(line)
                             .arg(problem));
}

// The adapters come as kinds of their own: the reader takes whatever kinds it is given, and the
// station gives it the adapters with the built-in kinds.
void BoardTableTest::TakesKindsItIsGiven() {
  StationDir dir;
  dir.Write(QStringLiteral("GpibBoards.ini"),
            "2=prologix-tcp 127.0.0.1\r\n5=scpi-socket 127.0.0.1:5025\r\n");
  const Result<BoardTable> read =
      ReadBoardTable(dir.Path(QStringLiteral("GpibBoards.ini")), StandardBoardKinds());
  QVERIFY_OK(read);
  QCOMPARE(read->KindName(2), QStringLiteral("prologix-tcp"));
  QCOMPARE(read->KindName(5), QStringLiteral("scpi-socket"));
  QCOMPARE(read->Find(5)->args, QStringLiteral("127.0.0.1:5025"));

  BoardKinds only_built_in{StandardBoardKinds().at(0), StandardBoardKinds().at(1)};
  QVERIFY(!ReadBoardTable(dir.Path(QStringLiteral("GpibBoards.ini")), only_built_in).Ok());
}

void BoardTableTest::MalformedTableStopsStartup() {
  StationDir dir;
  dir.WriteStation({{"DMM-01", "*RST", "CONF:VOLT:DC", ""}});
  dir.Write(QStringLiteral("GpibBoards.ini"), "0=simulated\r\n1=simulated absent=x\r\n");
  const QDir station_dir(dir.Path("."));
  const QStringList files_before = station_dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
  const QByteArray settings_before = dir.Read(QStringLiteral("CommandsParams.ini"));
  RunningStation station(dir.Folder());
  QSignalSpy failed(&station.window(), &QuarvilTest::StartupFailed);

  QVERIFY(!station.Start());

  QCOMPARE(failed.size(), 1);
  const QString message = failed.front().front().toString();
  QVERIFY2(message.startsWith("The board table " + dir.Path("GpibBoards.ini") + ", line 2: "),
           qPrintable(message));
  QCOMPARE(station.dialogs.messages.size(), 1);
  QCOMPARE(station.dialogs.messages[0].text, message);
  QCOMPARE(station_dir.entryList(QDir::Files | QDir::NoDotAndDotDot), files_before);
  QCOMPARE(dir.Read(QStringLiteral("CommandsParams.ini")), settings_before);
}

QTEST_MAIN(BoardTableTest)
#include "test_board_table.moc"
