// The library tool and the change history on every store a station may use, a SQLite file and a
// shared test library: export then import, a refused import, the history of the station's own
// changes and of an import, and a history that cannot be altered.

#include <QTest>

#include "LibraryTestHelpers.h"
#include "core/records/DatabaseLocation.h"
#include "core/records/database/PgConnection.h"
#include "core/records/database/SqliteDatabase.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/exchange/TableExchange.h"
#include "support/Backends.h"
#include "support/Must.h"
#include "support/StationDir.h"

using namespace library_test;

namespace {

const QList<CommandRecord> kTricky = {
    {"A,1", "VOLT \"5\"", "", "Check the fuse\r\nthen the load"},
    {"B", "FREQ 1k ", "OUTP\u00A0ON", "\u00E9t\u00E9 \u20AC"},
    {QString(50, QLatin1Char('I')), "", "", ""},
    // What the copy into a library writes as backslash sequences, and its mark of no value.
    {"C\\N", "SOUR:FUNC\tSIN \\x", "\\N", "a\\\\b\\tc\r\n\\."},
};

QString Location(const StationDir& dir) { return ReadDatabaseLocation(dir.Folder()).Value(); }

QStringList Actions(const QList<change_history::Entry>& entries) {
  QStringList actions;
  for (const auto& entry : entries) actions << entry.action + QLatin1Char(' ') + entry.cmd_id;
  return actions;
}

}  // namespace

class LibraryBackendsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase_data();
  void init();
  void ExportThenImportGivesTheSameTests();
  void RefusedImportWritesNothing();
  void ImportChangesAddsAndDeletesInOneGo();
  void ImportStopsWhenMoreWouldBeDeletedThanConfirmed();
  void HistoryHoldsStationChangesAndImports();
  void RefusedHistoryRowLeavesNoChange();
  void HistoryCannotBeAltered_data();
  void HistoryCannotBeAltered();
};

void LibraryBackendsTest::initTestCase_data() { test_backend::AddRows(); }

void LibraryBackendsTest::init() { SELECT_ROW_BACKEND(); }

void LibraryBackendsTest::ExportThenImportGivesTheSameTests() {
  StationDir from;
  from.WriteStation(kTricky);
  const QString file = from.Path(QStringLiteral("tests.csv"));
  QCOMPARE(RunTool(from, {QStringLiteral("export"), file}).status, 0);
  const QByteArray exported = from.Read(QStringLiteral("tests.csv"));

  StationDir into;
  into.WriteStation({});
  const ToolRun imported = RunTool(into, {QStringLiteral("import"), QStringLiteral("-")}, exported);
  QCOMPARE(imported.status, 0);
  QVERIFY(imported.out.contains("4 added, 0 changed, 0 unchanged"));
  QCOMPARE(into.Records(), kTricky);
  QCOMPARE(RunTool(into, {QStringLiteral("export"), QStringLiteral("-")}).out, exported);
}

void LibraryBackendsTest::RefusedImportWritesNothing() {
  StationDir dir;
  dir.WriteStation(kTricky);
  const QByteArray csv = QByteArray(kHeaderLine) + "NEW,*RST,,\r\nB,changed,,\r\n,*IDN?,,\r\n";
  const ToolRun run = RunTool(dir, {QStringLiteral("import"), QStringLiteral("-")}, csv);
  QCOMPARE(run.status, 1);
  QVERIFY2(run.err.contains("row 4, field CmdID"), run.err.constData());
  QCOMPARE(dir.Records(), kTricky);
  QVERIFY(Must(Must(Must(OpenStoreEngine(Location(dir)))->OpenLibrary())->History(std::nullopt))
              .isEmpty());
}

void LibraryBackendsTest::ImportChangesAddsAndDeletesInOneGo() {
  StationDir dir;
  dir.WriteStation({{"A", "VOLT 5", "OUTP ON", "keep"}, {"B", "", "", ""}});
  const QByteArray csv = QByteArray(kHeaderLine) + "A,VOLT 6,OUTP ON,keep\r\nC,,,\r\n";
  const ToolRun run = RunTool(dir,
                              {QStringLiteral("import"), QStringLiteral("--replace"),
                               QStringLiteral("--yes"), QStringLiteral("-")},
                              csv);
  QCOMPARE(run.status, 0);
  QVERIFY2(run.out.contains("1 added, 1 changed, 0 unchanged, 1 deleted"), run.out.constData());
  QCOMPARE(dir.Records(),
           (QList<CommandRecord>{{"A", "VOLT 6", "OUTP ON", "keep"}, {"C", "", "", ""}}));
  QCOMPARE(Actions(Must(
               Must(Must(OpenStoreEngine(Location(dir)))->OpenLibrary())->History(std::nullopt))),
           QStringList({"import ", "delete B", "add C", "change A"}));
}

// The user confirmed deleting B; meanwhile another station added D, which the file does not hold
// either: the import deletes nothing it did not ask about, and writes nothing at all.
void LibraryBackendsTest::ImportStopsWhenMoreWouldBeDeletedThanConfirmed() {
  StationDir dir;
  dir.WriteStation({{"A", "VOLT 5", "", ""}, {"B", "", "", ""}});
  const QList<CommandRecord> incoming{{"A", "VOLT 6", "", ""}};
  const auto library = Must(Must(OpenStoreEngine(Location(dir)))->OpenLibrary());
  const ImportPlan asked = PlanImport(Must(library->ReadAll()), incoming, true);
  QCOMPARE(asked.deleted.size(), 1);

  Must(Must(Must(OpenStoreEngine(Location(dir)))->OpenTable())->Insert({"D", "", "", ""}, false));
  const QList<CommandRecord> before = dir.Records();
  const Result<ImportPlan> imported =
      library->Import(incoming, true, QStringLiteral("import of tests.csv"), asked.deleted);
  QVERIFY2(!imported, "the import went on");
  QVERIFY2(imported.Error().contains(QStringLiteral("test \"D\" would now be deleted too")),
           qPrintable(imported.Error()));
  QCOMPARE(dir.Records(), before);
}

void LibraryBackendsTest::HistoryHoldsStationChangesAndImports() {
  StationDir dir;
  dir.WriteStation({kTricky[1]});
  {
    // The station's own write paths, as its record views use them.
    const auto table = Must(Must(OpenStoreEngine(Location(dir)))->OpenTable());
    const auto added = Must(table->Insert({"N", "*RST", "", ""}, true));
    QVERIFY(added.inserted);
    const auto shown = Must(table->Read(added.key));
    QVERIFY(shown);
    QVERIFY(
        Must(table->Update(*shown, {{QStringLiteral("CommandDetail1"), QStringLiteral("*CLS")}})));
    const auto first = Must(table->NextInNaturalOrder(std::nullopt));
    QVERIFY(first);
    QVERIFY(Must(table->Delete(Must(table->Read(*first))->position)));
  }
  const QByteArray csv = QByteArray(kHeaderLine) + "N,*RST,*CLS,\r\nM,,,\r\n";
  QCOMPARE(RunTool(dir, {QStringLiteral("import"), QStringLiteral("-")}, csv).status, 0);

  const auto entries =
      Must(Must(Must(OpenStoreEngine(Location(dir)))->OpenLibrary())->History(std::nullopt));
  QCOMPARE(Actions(entries), QStringList({"import ", "add M", "delete B", "change N", "add N"}));
  const change_history::Entry& change = entries[3];
  QCOMPARE(change.changed_fields, QStringList{QStringLiteral("CommandDetail1")});
  QCOMPARE(change.old_values->CommandDetail1, QString());
  QCOMPARE(change.new_values->CommandDetail1, QStringLiteral("*CLS"));
  QCOMPARE(entries[2].old_values->CommandDetail0, kTricky[1].CommandDetail0);
  QCOMPARE(entries[0].note, QStringLiteral("1 added, 0 changed, 1 unchanged"));
  QCOMPARE(change.host, change_history::ThisHost());
}

void LibraryBackendsTest::RefusedHistoryRowLeavesNoChange() {
  StationDir dir;
  dir.WriteStation({kTricky[1]});
  if (ScratchLibrary* library = dir.Library()) {
    library->Exec(
        QStringLiteral(R"(CREATE FUNCTION "Refuse"() RETURNS trigger LANGUAGE plpgsql AS )"
                       R"($$BEGIN RAISE EXCEPTION 'history refused'; END$$;)"
                       R"(CREATE TRIGGER "RefuseRows" BEFORE INSERT ON "CommandsHistory" )"
                       R"(FOR EACH ROW EXECUTE FUNCTION "Refuse"())"));
  } else {
    dir.ExecuteSql(
        QStringLiteral("CREATE TRIGGER RefuseRows BEFORE INSERT ON CommandsHistory BEGIN "
                       "SELECT RAISE(ABORT, 'history refused'); END"));
  }
  const auto table = Must(Must(OpenStoreEngine(Location(dir)))->OpenTable());
  QVERIFY(!table->Insert({"N", "*RST", "", ""}, true));
  const auto shown = Must(table->Read(*Must(table->NextInNaturalOrder(std::nullopt))));
  QVERIFY(!table->Update(*shown, {{QStringLiteral("Instructions"), QStringLiteral("x")}}));
  QVERIFY(!table->Delete(shown->position));
  QCOMPARE(dir.Records(), QList<CommandRecord>{kTricky[1]});
}

void LibraryBackendsTest::HistoryCannotBeAltered_data() {
  QTest::addColumn<QByteArray>("sqlite");
  QTest::addColumn<QByteArray>("library");
  QTest::newRow("update") << QByteArray("UPDATE CommandsHistory SET Note = 'x'")
                          << QByteArray(R"(UPDATE "CommandsHistory" SET "Note" = 'x')");
  QTest::newRow("delete") << QByteArray("DELETE FROM CommandsHistory")
                          << QByteArray(R"(DELETE FROM "CommandsHistory")");
}

void LibraryBackendsTest::HistoryCannotBeAltered() {
  QFETCH(QByteArray, sqlite);
  QFETCH(QByteArray, library);
  StationDir dir;
  dir.WriteStation({});
  QCOMPARE(RunTool(dir, {QStringLiteral("import"), QStringLiteral("-")},
                   QByteArray(kHeaderLine) + "A,,,\r\n")
               .status,
           0);
  const QString location = Location(dir);
  if (IsLibraryLocation(location)) {
    const auto connection = Must(PgConnection::Open(location));
    QVERIFY(!connection->Exec(library.constData()));
    QVERIFY(!connection->Exec(R"(TRUNCATE "CommandsHistory")"));
  } else {
    const auto db = Must(SqliteDatabase::Open(location));
    QVERIFY(!db->Execute(sqlite.constData(), QStringLiteral("x")));
  }
  QCOMPARE(Must(Must(Must(OpenStoreEngine(location))->OpenLibrary())->History(std::nullopt)).size(),
           2);
}

QTEST_GUILESS_MAIN(LibraryBackendsTest)
#include "test_library_backends.moc"
