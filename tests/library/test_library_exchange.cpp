// Export and import of a station's tests through the library command, run in-process on real
// station directories and real SQLite files: what comes out goes back in unchanged, a bad file
// is refused whole, and --dry-run and --replace do what they say.

#include <QDir>
#include <QTest>

#include "LibraryTestHelpers.h"

using namespace library_test;

namespace {

// A no-break space: not ASCII, but held by Windows-1252, so the import must accept it.
const QString kNbsp = QString(QChar(0x00A0));
// 3 + 47 = 50 characters, the longest ID taken. One more character is refused in the bad-file
// rows.
const QString kFiftyCharacterId = QStringLiteral("ID-") + QString(47, QLatin1Char('x'));

// Puts the header before the given records, so a record's row number is its line number with the
// header as row 1.
QByteArray Csv(const QByteArray& rows) { return QByteArray(kHeaderLine) + rows; }

// A stored test paired with the exact CSV record that export writes for it. The export test uses
// one pair per row, and the round trip uses all of them at once.
struct TrickyTest {
  const char* name;
  CommandRecord test;
  QByteArray row;  // its CSV record
};

// Nine cases. A field holding a quote, comma or CR LF is quoted, with inner quotes doubled. A
// field without a value and an empty field both come out empty. Blanks at either end are kept, and
// non-ASCII text is written as UTF-8.
QList<TrickyTest> TrickyTests() {
  return {
      {"plain", {"PSU-1", "*RST", "VOLT 5", "Connect it."}, "PSU-1,*RST,VOLT 5,Connect it.\r\n"},
      {"fields without a value", {"N", QString(), QString(), QString()}, "N,,,\r\n"},
      {"empty fields", {"E", "", "", ""}, "E,,,\r\n"},
      {"quotes",
       {"Q\"1", "SYST:BEEP \"on\"", "\"", "say \"hi\""},
       "\"Q\"\"1\",\"SYST:BEEP \"\"on\"\"\",\"\"\"\",\"say \"\"hi\"\"\"\r\n"},
      {"commas", {"C,1", "VOLT 1,2", ",", "a, b"}, "\"C,1\",\"VOLT 1,2\",\",\",\"a, b\"\r\n"},
      {"CR LF in instructions",
       {"L", "*RST", "", "Step 1\r\nStep 2\r\n"},
       "L,*RST,,\"Step 1\r\nStep 2\r\n\"\r\n"},
      {"accents, euro, no-break space",
       {"é€", "€ 5", "a" + kNbsp + "b", kNbsp},
       "\xC3\xA9\xE2\x82\xAC,\xE2\x82\xAC 5,a\xC2\xA0"
       "b,\xC2\xA0\r\n"},
      {"blanks at either end", {" T ", "  *RST", "READ?  ", "  "}, " T ,  *RST,READ?  ,  \r\n"},
      {"50-character ID",
       {kFiftyCharacterId, "a", "b", "c"},
       kFiftyCharacterId.toLatin1() + ",a,b,c\r\n"},
  };
}

// Two ordinary tests for stations whose content is not the point of the test.
const QList<CommandRecord> kPlain = {{"PSU-1", "*RST", "VOLT 5", "Connect the supply."},
                                     {"DMM-2", "CONF:VOLT:DC", "READ?", "Probe TP1."}};

}  // namespace

// Runs the library command in-process through RunTool. Each slot uses its own StationDir backed by
// a real SQLite file.
class LibraryExchangeTest : public QObject {
  Q_OBJECT
 private slots:
  void ExportWritesEachFieldAsStored_data();
  void ExportWritesEachFieldAsStored();
  void ExportThenImportIntoNewStationGivesSameRows();
  void BadFileIsRefusedWholeNamingTheRow_data();
  void BadFileIsRefusedWholeNamingTheRow();
  void LongCommandLinesAreTakenWithWarnings();
  void ImportAddsChangesAndLeavesAlone();
  void DryRunWritesNothing();
  void ReplaceDeletesOnlyWhenConfirmed_data();
  void ReplaceDeletesOnlyWhenConfirmed();
  void StationDirectoryIsFollowed();
};

void LibraryExchangeTest::ExportWritesEachFieldAsStored_data() {
  QTest::addColumn<CommandRecord>("test");
  QTest::addColumn<QByteArray>("row");
  for (const TrickyTest& tricky : TrickyTests())
    QTest::newRow(tricky.name) << tricky.test << tricky.row;
}

// The tricky test is stored after PSU-1, so the expected output also shows that records come out
// in stored order and that nothing goes to standard error.
void LibraryExchangeTest::ExportWritesEachFieldAsStored() {
  QFETCH(CommandRecord, test);
  QFETCH(QByteArray, row);
  StationDir dir;
  WriteStation(dir, {kPlain[0], test});
  const ToolRun run = RunTool(dir, {"export", "-"});
  QCOMPARE(run.status, 0);
  QCOMPARE(run.err, QByteArray());
  QCOMPARE(run.out, Csv("PSU-1,*RST,VOLT 5,Connect the supply.\r\n" + row));
}

// Nine tricky tests go from one station to a file outside it, then into an empty station. The
// stored records must match, a new export must give the same bytes, and a second import must find
// all nine unchanged.
void LibraryExchangeTest::ExportThenImportIntoNewStationGivesSameRows() {
  QList<CommandRecord> tests;
  for (const TrickyTest& tricky : TrickyTests()) tests << tricky.test;
  QTemporaryDir exchange;
  const QString file = exchange.filePath("library.csv");
  QByteArray exported;
  {
    StationDir source;
    WriteStation(source, tests);
    const ToolRun run = RunTool(source, {"export", file});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("9 tests exported to"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    exported = written.readAll();
  }
  StationDir target;
  WriteStation(target, {});
  const ToolRun run = RunTool(target, {"import", file});
  QCOMPARE(run.status, 0);
  QCOMPARE(run.out, QByteArray("9 added, 0 changed, 0 unchanged\n"));
  QCOMPARE(run.err, QByteArray());
  QCOMPARE(target.Records(), tests);
  QCOMPARE(RunTool(target, {"export", "-"}).out, exported);
  // The same file again changes nothing.
  QCOMPARE(RunTool(target, {"import", file}).out, QByteArray("0 added, 0 changed, 9 unchanged\n"));
}

// Each row holds a file with one fault after a good row 2. The expected problem gives the row
// (header = row 1) and, where it applies, the field.
void LibraryExchangeTest::BadFileIsRefusedWholeNamingTheRow_data() {
  QTest::addColumn<QByteArray>("file");
  QTest::addColumn<QString>("problem");
  const QByteArray good = "OK-1,*RST,,\r\n";
  QTest::newRow("wrong header")
      << QByteArray("ID,Cmd0,Cmd1,Text\r\n" + good)
      << "row 1: the header must be CmdID,CommandDetail0,CommandDetail1,Instructions";
  QTest::newRow("empty file") << QByteArray() << "row 1: the file is empty";
  QTest::newRow("too few fields") << Csv(good + "X,*RST\r\n")
                                  << "row 3: 2 fields, where the header names 4";
  QTest::newRow("too many fields")
      << Csv(good + "X,a,b,c,d\r\n") << "row 3: 5 fields, where the header names 4";
  QTest::newRow("empty ID") << Csv(good + ",*RST,,\r\n") << "row 3, field CmdID: the ID is empty";
  QTest::newRow("ID of blanks only")
      << Csv(good + "  \t ,*RST,,\r\n") << "row 3, field CmdID: the ID holds only blanks";
  QTest::newRow("51-character ID")
      << Csv(good + kFiftyCharacterId.toLatin1() + "y,a,b,c\r\n")
      << "row 3, field CmdID: 51 characters, more than the 50 its box takes";
  // A duplicate ID is reported on its later row, naming the earlier one.
  QTest::newRow("ID twice") << Csv(good + "X,a,,\r\n" + "OK-1,b,,\r\n")
                            << "row 4, field CmdID: the ID \"OK-1\" is also on row 2";
  // Valid UTF-8 for U+03A9, which the message names, but outside the code page the station stores.
  QTest::newRow("character outside Windows-1252")
      << Csv(good + "X,,,\xCE\xA9 ohms\r\n")
      << "row 3, field Instructions: the character U+03A9 (\u03A9) cannot be held by the station's "
         "code page, Windows-1252";
  QTest::newRow("character beyond the BMP") << Csv(good + "X,\xF0\x9F\x94\x8C,,\r\n")
                                            << "row 3, field CommandDetail0: the character U+1F50C";
  // A lone \xE9 is not valid UTF-8, as in a file exported in Windows-1252. Only this case gets the
  // iconv hint.
  QTest::newRow("not UTF-8") << Csv(good + "X,\xE9,,\r\n") << "row 3: field 2 is not UTF-8 text";
  QTest::newRow("quote inside unquoted field")
      << Csv(good + "X,a\"b,,\r\n") << "row 3: a quote inside field 2, which is not quoted";
  QTest::newRow("unclosed quote") << Csv(good + "X,\"abc,,\r\n")
                                  << "row 3: a quoted field is never closed";
}

// A refused file leaves the database byte for byte as it was and prints nothing on standard
// output. The message starts with the file's absolute path, although the tool was given dir.Path.
void LibraryExchangeTest::BadFileIsRefusedWholeNamingTheRow() {
  QFETCH(QByteArray, file);
  QFETCH(QString, problem);
  StationDir dir;
  WriteStation(dir, kPlain);
  dir.Write("bad.csv", file);
  const QByteArray before = dir.Read("Commands.db");
  const ToolRun run = RunTool(dir, {"import", dir.Path("bad.csv")});
  QCOMPARE(run.status, 1);
  const QString err = QString::fromUtf8(run.err);
  QVERIFY2(err.contains(QDir(dir.Path("bad.csv")).absolutePath() + ": " + problem),
           qPrintable(err));
  QVERIFY2(err.endsWith("nothing was imported.\n"), qPrintable(err));
  // Only a file that is not UTF-8 gets the hint on converting an old station's export.
  QCOMPARE(err.contains(QStringLiteral("iconv -f WINDOWS-1252 -t UTF-8")),
           problem.contains(QStringLiteral("is not UTF-8")));
  QCOMPARE(run.out, QByteArray());
  QCOMPARE(dir.Read("Commands.db"), before);
}

// Command lines over 100 characters and instructions over 200 are still imported, with a warning
// for each field, and are stored in full.
void LibraryExchangeTest::LongCommandLinesAreTakenWithWarnings() {
  StationDir dir;
  WriteStation(dir, {});
  const QByteArray long_line(101, 'V');
  const QByteArray long_text(201, 'i');
  dir.Write("long.csv", Csv("A," + long_line + ",," + long_text + "\r\n"));
  const ToolRun run = RunTool(dir, {"import", dir.Path("long.csv")});
  QCOMPARE(run.status, 0);
  QCOMPARE(run.out, QByteArray("1 added, 0 changed, 0 unchanged\n"));
  const QString err = QString::fromUtf8(run.err);
  QVERIFY2(err.contains("warning: ") &&
               err.contains(
                   "row 2, field CommandDetail0: 101 characters, more than the 100 its box takes"),
           qPrintable(err));
  QVERIFY2(
      err.contains("row 2, field Instructions: 201 characters, more than the 200 its box takes"),
      qPrintable(err));
  QCOMPARE(dir.Records(), (QList<CommandRecord>{{"A", QString::fromLatin1(long_line), "",
                                                 QString::fromLatin1(long_text)}}));
}

void LibraryExchangeTest::ImportAddsChangesAndLeavesAlone() {
  StationDir dir;
  WriteStation(dir,
               {{"A", "*RST", QString(), "keep"}, {"B", "VOLT 1", "", ""}, {"C", "x", "y", "z"}});
  // Z and Y are new, B's command line changes, A is the same, and C is missing from the file.
  // Without --replace, C stays and is not counted.
  dir.Write("in.csv", Csv("Z,new,,\r\nB,VOLT 2,,\r\nA,*RST,,keep\r\nY,new2,,\r\n"));
  const ToolRun run = RunTool(dir, {"import", dir.Path("in.csv")});
  QCOMPARE(run.status, 0);
  QCOMPARE(run.out, QByteArray("2 added, 1 changed, 1 unchanged\n"));
  // New tests follow the existing ones in file order; a field the file leaves as it was keeps
  // being stored as it was (NULL or empty text).
  QCOMPARE(RawRows(dir.Path("Commands.db")),
           (QStringList{R"("A"|"*RST"|NULL|"keep")", R"("B"|"VOLT 2"|""|"")", R"("C"|"x"|"y"|"z")",
                        R"("Z"|"new"|NULL|NULL)", R"("Y"|"new2"|NULL|NULL)"}));
}

// With and without --replace, a dry run prints the counts of a real import. With --replace, DMM-2
// is not in the file and is counted as deleted. The database must not change either way.
void LibraryExchangeTest::DryRunWritesNothing() {
  StationDir dir;
  WriteStation(dir, kPlain);
  dir.Write("in.csv", Csv("NEW,a,,\r\nPSU-1,changed,,\r\n"));
  const QByteArray before = dir.Read("Commands.db");
  for (const QStringList& arguments :
       {QStringList{"import", "--dry-run", dir.Path("in.csv")},
        QStringList{"import", "--dry-run", "--replace", dir.Path("in.csv")}}) {
    const ToolRun run = RunTool(dir, arguments);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, arguments.contains("--replace")
                          ? QByteArray("1 added, 1 changed, 0 unchanged, 1 deleted\n")
                          : QByteArray("1 added, 1 changed, 0 unchanged\n"));
    QCOMPARE(dir.Read("Commands.db"), before);
  }
}

// An empty answer is end of input with nothing typed, and it counts as no, like "n".
void LibraryExchangeTest::ReplaceDeletesOnlyWhenConfirmed_data() {
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QByteArray>("answer");
  QTest::addColumn<bool>("replaced");
  QTest::newRow("confirmed") << QStringList{"--replace"} << QByteArray("y\n") << true;
  QTest::newRow("confirmed, yes") << QStringList{"--replace"} << QByteArray("yes\n") << true;
  QTest::newRow("declined") << QStringList{"--replace"} << QByteArray("n\n") << false;
  QTest::newRow("no answer") << QStringList{"--replace"} << QByteArray() << false;
  QTest::newRow("--yes") << QStringList{"--replace", "--yes"} << QByteArray() << true;
}

// The file keeps B unchanged and adds D, so --replace deletes A and C. The prompt lists them and
// is shown unless --yes is given. Declining must leave the database bytes untouched.
void LibraryExchangeTest::ReplaceDeletesOnlyWhenConfirmed() {
  QFETCH(QStringList, options);
  QFETCH(QByteArray, answer);
  QFETCH(bool, replaced);
  StationDir dir;
  WriteStation(dir, {{"A", "1", "", ""}, {"B", "2", "", ""}, {"C", "3", "", ""}});
  dir.Write("in.csv", Csv("B,2,,\r\nD,4,,\r\n"));
  const QByteArray before = dir.Read("Commands.db");
  const ToolRun run =
      RunTool(dir, QStringList{"import"} + options + QStringList{dir.Path("in.csv")}, answer);
  const QString err = QString::fromUtf8(run.err);
  const bool asked = !options.contains("--yes");
  QCOMPARE(err.contains("2 tests are not in " + QDir(dir.Path("in.csv")).absolutePath() +
                        " and will be deleted: \"A\", \"C\".\nDelete these 2 tests? [y/N] "),
           asked);
  if (replaced) {
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out, QByteArray("1 added, 0 changed, 1 unchanged, 2 deleted\n"));
    QCOMPARE(dir.Records(), (QList<CommandRecord>{{"B", "2", "", ""}, {"D", "4", "", ""}}));
  } else {
    QCOMPARE(run.status, 1);
    QVERIFY2(err.endsWith("not confirmed: nothing was imported.\n"), qPrintable(err));
    QCOMPARE(dir.Read("Commands.db"), before);
  }
}

// --station names a folder inside the temporary one. Its CommandsPos.ini gives a relative path,
// which must be followed from that folder to data/Other.db.
void LibraryExchangeTest::StationDirectoryIsFollowed() {
  StationDir dir;
  QDir().mkpath(dir.Path("elsewhere/data"));
  dir.Write("elsewhere/CommandsPos.ini", "data/Other.db\r\n");
  dir.WriteDatabase(kPlain, "elsewhere/data/Other.db");
  const ToolRun run = RunTool({"--station", dir.Path("elsewhere"), "export", "-"});
  QCOMPARE(run.status, 0);
  QCOMPARE(run.out,
           Csv("PSU-1,*RST,VOLT 5,Connect the supply.\r\nDMM-2,CONF:VOLT:DC,READ?,Probe TP1.\r\n"));
}

QTEST_GUILESS_MAIN(LibraryExchangeTest)
#include "test_library_exchange.moc"
