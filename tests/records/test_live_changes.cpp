// Another station's changes to a shared test library as a station shows them (LiveChanges), on
// the core's record views and commands without the window: each named change applied in place to
// the list and the shown test, the whole list read again only when the library asks for it or a
// burst is too large, and an import heard as one notification that names its rows of the change
// history, which the station reads and applies in place.

#include <QTest>

#include "CoreStation.h"
#include "RecordTestHelpers.h"
#include "core/records/LiveChanges.h"
#include "core/records/engine/LibraryWatch.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/exchange/TableExchange.h"
#include "support/Backends.h"

using namespace records_test;

namespace {

constexpr int kLiveWaitMs = 5000;

// A station over the library that has chosen B, typing into it or not, and listens.
struct WatchingStation {
  WatchingStation(const StationDir& dir, bool typing) : station(dir) {
    station.Choose(QStringLiteral("B"));
    if (typing) station.fields.texts.CommandDetail1 = QStringLiteral("AMPL 2");
    shown = station.fields.texts;
    station.commands.WatchLibrary();
    // A library's listener connects on a thread of its own: changes made before it listens are
    // not heard (the start-up's list was read before them).
    if (!QTest::qWaitFor([this] { return Live().Hearing(); })) qFatal("the station hears nothing");
  }
  const LiveChanges& Live() const { return station.commands.Live(); }

  CoreStation station;
  CommandRecord shown;  // as the fields showed it before any change of another station
};

}  // namespace

class LiveChangesTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void AnotherStationsChangeIsShownInPlace_data();
  void AnotherStationsChangeIsShownInPlace();
  void BurstIsReadWholeOnceAtMost_data();
  void BurstIsReadWholeOnceAtMost();
  void ReloadAndOlderNotificationsReadTheWholeList_data();
  void ReloadAndOlderNotificationsReadTheWholeList();
  void ImportIsHeardOnceAndAppliedInPlace_data();
  void ImportIsHeardOnceAndAppliedInPlace();
  void TestAddedAgainHereStaysListedAfterItsRemovalIsHeard();
};

void LiveChangesTest::init() {
  const QString cannot_run = test_backend::Select(Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

void LiveChangesTest::AnotherStationsChangeIsShownInPlace_data() {
  QTest::addColumn<bool>("typing");
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QStringList>("listed");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<CommandRecord>("shown");  // empty: the fields as they were
  QTest::newRow("added") << false << R"(INSERT INTO Commands (CmdID) VALUES ('AA'))"
                         << QStringList{"A", "AA", "B", "C"} << "B" << CommandRecord{};
  QTest::newRow("another renamed") << true << R"(UPDATE Commands SET CmdID = '0' WHERE CmdID = 'C')"
                                   << QStringList{"0", "A", "B"} << "B" << CommandRecord{};
  QTest::newRow("another deleted") << true << R"(DELETE FROM Commands WHERE CmdID = 'A')"
                                   << QStringList{"B", "C"} << "B" << CommandRecord{};
  QTest::newRow("shown one changed")
      << false << R"(UPDATE Commands SET CommandDetail0 = 'FREQ 2k' WHERE CmdID = 'B')"
      << QStringList{"A", "B", "C"} << "B" << CommandRecord{"B", "FREQ 2k", "", ""};
  QTest::newRow("shown one renamed")
      << false << R"(UPDATE Commands SET CmdID = 'Z' WHERE CmdID = 'B')"
      << QStringList{"A", "C", "Z"} << "Z" << CommandRecord{"Z", "FREQ 1k", "", ""};
  QTest::newRow("shown one renamed while typing into it")
      << true << R"(UPDATE Commands SET CmdID = 'Z' WHERE CmdID = 'B')"
      << QStringList{"A", "C", "Z"} << "Z" << CommandRecord{};
  QTest::newRow("shown one deleted while typing into it")
      << true << R"(DELETE FROM Commands WHERE CmdID = 'B')" << QStringList{"A", "C"} << ""
      << CommandRecord{};
}

void LiveChangesTest::AnotherStationsChangeIsShownInPlace() {
  QFETCH(bool, typing);
  QFETCH(QString, sql);
  QFETCH(QStringList, listed);
  QFETCH(QString, selected);
  QFETCH(CommandRecord, shown);
  StationDir dir;
  dir.WriteDatabase(kRecords);
  WatchingStation here(dir, typing);
  ListedTests& list = here.station.list;

  dir.ExecuteSql(sql);

  QTRY_COMPARE_WITH_TIMEOUT(Sorted(list.items), listed, kLiveWaitMs);
  QTRY_COMPARE_WITH_TIMEOUT(here.station.fields.texts, shown.CmdID.isEmpty() ? here.shown : shown,
                            kLiveWaitMs);
  QCOMPARE(list.selected.value_or(QString()), selected);
  QCOMPARE(list.rebuilds, 0);
  QCOMPARE(here.Live().FullReads(), 0);
  QVERIFY(here.station.dialogs.messages.isEmpty());
  // What was typed is stored as today: into the test as it was shown, asking when it changed.
  QCOMPARE(here.station.main.HasPendingChanges(), typing);
}

void LiveChangesTest::BurstIsReadWholeOnceAtMost_data() {
  QTest::addColumn<int>("tests");
  QTest::addColumn<bool>("one_statement");
  QTest::addColumn<int>("full_reads");
  QTest::newRow("a few, one statement each") << 40 << false << 0;
  QTest::newRow("more than worth applying one by one")
      << LiveChanges::kMostApplied + 1 << true << 1;
}

void LiveChangesTest::BurstIsReadWholeOnceAtMost() {
  QFETCH(int, tests);
  QFETCH(bool, one_statement);
  QFETCH(int, full_reads);
  StationDir dir;
  dir.WriteDatabase(kRecords);
  WatchingStation here(dir, true);
  ListedTests& list = here.station.list;

  QStringList listed{"A", "B", "C"};
  QStringList values;
  for (int i = 0; i < tests; ++i) {
    listed << QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0'));
    values << QStringLiteral("('%1')").arg(listed.back());
  }
  const QString insert = QStringLiteral("INSERT INTO Commands (CmdID) VALUES ");
  if (one_statement) {
    dir.ExecuteSql(insert + values.join(QLatin1Char(',')));
  } else {
    // One transaction each, as stations storing one after another send them.
    for (const QString& value : std::as_const(values)) dir.ExecuteSql(insert + value);
  }

  QTRY_COMPARE_WITH_TIMEOUT(Sorted(list.items), listed, kLiveWaitMs);
  QTest::qWait(2 * LiveChanges::kGatherMs);
  QCOMPARE(here.Live().FullReads(), full_reads);
  QCOMPARE(list.rebuilds, full_reads);
  QCOMPARE(list.selected, std::optional<QString>(QStringLiteral("B")));
  QCOMPARE(here.station.fields.texts, here.shown);
}

void LiveChangesTest::ReloadAndOlderNotificationsReadTheWholeList_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("added");
  // Added without the trigger's own notification, then announced as the case says.
  const auto quietly_added = [](const char* payload) {
    return QStringLiteral(
               R"(SELECT set_config('quarvel.whole_library_change', 'on', true); )"
               R"(INSERT INTO "Commands" ("CmdID") VALUES ('N'); SELECT pg_notify('Commands', '%1'))")
        .arg(QString::fromUtf8(payload));
  };
  QTest::newRow("reload") << quietly_added("reload") << "N";
  QTest::newRow("an older library's") << quietly_added("INSERT") << "N";
  QTest::newRow("not readable") << quietly_added(R"({"op":"added"})") << "N";
  const QString long_id(8000, QLatin1Char('L'));
  QTest::newRow("an ID too long to name")
      << QStringLiteral(R"(INSERT INTO "Commands" ("CmdID") VALUES ('%1'))").arg(long_id)
      << long_id;
  // An import's range of the history that is too long to be worth reading, or is no range.
  QTest::newRow("an import of too many rows")
      << quietly_added(R"({"op":"import","from":1,"to":1000000})") << "N";
  QTest::newRow("an import's range backwards")
      << quietly_added(R"({"op":"import","from":5,"to":2})") << "N";
  QTest::newRow("emptied") << R"(TRUNCATE "Commands")"
                           << "";
}

void LiveChangesTest::ReloadAndOlderNotificationsReadTheWholeList() {
  QFETCH(QString, sql);
  QFETCH(QString, added);
  StationDir dir;
  dir.WriteDatabase(kRecords);
  WatchingStation here(dir, false);
  ListedTests& list = here.station.list;
  const QStringList listed = added.isEmpty() ? QStringList() : QStringList{"A", "B", "C", added};

  dir.Library()->Exec(sql);

  QTRY_COMPARE_WITH_TIMEOUT(Sorted(list.items), Sorted(listed), kLiveWaitMs);
  QTest::qWait(2 * LiveChanges::kGatherMs);
  QCOMPARE(here.Live().FullReads(), 1);
  QCOMPARE(list.item_changes, 0);
  QCOMPARE(list.selected.has_value(), !added.isEmpty());
}

void LiveChangesTest::ImportIsHeardOnceAndAppliedInPlace_data() {
  QTest::addColumn<bool>("history");
  QTest::newRow("its rows of the change history read") << true;
  // A library whose history is gone cannot tell which tests changed: the whole list is read.
  QTest::newRow("no change history: the whole list read") << false;
}

void LiveChangesTest::ImportIsHeardOnceAndAppliedInPlace() {
  QFETCH(bool, history);
  StationDir dir;
  dir.WriteDatabase(kRecords);
  if (!history) dir.Library()->Exec(R"(DROP TABLE "CommandsHistory")");
  WatchingStation here(dir, true);
  const QString location = here.station.main.DatabaseName();
  LibraryWatch listener(location, {});
  QVERIFY(QTest::qWaitFor([&listener] { return listener.IsUp(); }));
  QList<LibraryChange> heard;
  connect(&listener, &LibraryWatch::Changed, this,
          [&heard](const QList<LibraryChange>& changes) { heard += changes; });

  // A thousand tests changed or added in one import, C deleted.
  QList<CommandRecord> incoming{{"A", "VOLT 6", "", ""}, {"B", "FREQ 1k", "", ""}};
  QStringList listed{"A", "B"};
  for (int i = 1; i < 1000; ++i) {
    const QString id = QStringLiteral("I%1").arg(i, 4, 10, QLatin1Char('0'));
    incoming.append({id, "*IDN?", "", ""});
    listed << id;
  }
  const auto library = Must(Must(OpenStoreEngine(location))->OpenLibrary());
  const ImportPlan plan =
      Must(library->Import(incoming, true, QStringLiteral("test"), std::nullopt));
  const auto rows = static_cast<int>(plan.changed.size() + plan.added.size() + plan.deleted.size());
  QCOMPARE(plan.deleted.size(), 1);

  QTRY_COMPARE_WITH_TIMEOUT(Sorted(here.station.list.items), listed, kLiveWaitMs);
  QTest::qWait(2 * LiveChanges::kGatherMs);
  QCOMPARE(here.Live().FullReads(), history ? 0 : 1);
  QCOMPARE(here.station.list.rebuilds, history ? 0 : 1);
  QCOMPARE(here.Live().AppliedInPlace(), history ? rows : 0);
  QCOMPARE(here.station.list.item_changes == 0, !history);
  QCOMPARE(here.station.list.selected, std::optional<QString>(QStringLiteral("B")));
  // What was typed into the shown test stays as typed.
  QCOMPARE(here.station.fields.texts, here.shown);
  QCOMPARE(heard.size(), 1);
  QVERIFY(heard.front().kind ==
          (history ? LibraryChange::Kind::kImported : LibraryChange::Kind::kReload));
}

void LiveChangesTest::TestAddedAgainHereStaysListedAfterItsRemovalIsHeard() {
  StationDir dir;
  dir.WriteDatabase(kRecords);
  WatchingStation here(dir, false);

  // Another station removes A; this one, whose list still shows it, is asked and adds it again.
  // Whenever the removal is heard, before the command's end or after, it is of the older test.
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'A'"));
  here.station.dialogs.AnswerNext(kResultYes);
  here.station.Choose(QStringLiteral("A"));
  QCOMPARE(dir.Records(), (QList<CommandRecord>{kC, kB, {"A", {}, {}, {}}}));

  QTRY_COMPARE_WITH_TIMEOUT(here.Live().AppliedInPlace(), 1, kLiveWaitMs);
  QCOMPARE(Sorted(here.station.list.items), (QStringList{"A", "B", "C"}));
  // A later removal of the test added here is of that test, and takes it off the list.
  dir.ExecuteSql(QStringLiteral("DELETE FROM Commands WHERE CmdID = 'A'"));
  QTRY_COMPARE_WITH_TIMEOUT(Sorted(here.station.list.items), (QStringList{"B", "C"}), kLiveWaitMs);
  QCOMPARE(here.Live().FullReads(), 0);
}

QTEST_MAIN(LiveChangesTest)
#include "test_live_changes.moc"
