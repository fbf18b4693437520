// Every Load Test on record: the row each load adds to table LoadRecords of the station's test
// database, on a SQLite file and on a shared library, made by the real window with a recording
// board in place of the GPIB board.

#include <QDir>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTest>

#include "LoadExpectations.h"
#include "core/records/DatabaseLocation.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"
#include "core/station/StationSession.h"
#include "support/Backends.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"

using namespace load_expectations;

namespace {

// Slots 1 to 3 on boards 0, 1, 2 with addresses 5, 6, 7; the database holds DMM-01.
void WriteStation(const StationDir& dir, bool card_installed) {
  // The one record DMM-01 supplies the test id and the two command lines a load sends. The
  // settings list holds the three board indexes, then the three addresses, an empty seventh entry,
  // and the card flag as "1" or "0".
  dir.WriteDatabase({{"DMM-01", "*RST", "CONF:VOLT:DC", "Connect the leads"}});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", card_installed ? "1" : "0"});
}

// Each slot's tick is set to whether its number is in the list, so any combination can be set,
// including several slots or none. The blocker stops the toggle signals, so the window does not
// react to these changes.
void SelectSlots(QuarvilTest& w, const QList<int>& numbers) {
  for (const InterfaceSlot& slot : InterfaceSlots(w)) {
    const QSignalBlocker blocker(slot.selection);
    slot.selection->setChecked(numbers.contains(slot.number));
  }
}

// The rows are read the way the station finds its database: through the location recorded in the
// station folder and a store engine of its own. Any failure here ends the whole run with qFatal
// instead of failing a single check.
QList<load_records::LoadRecord> Loads(const StationDir& dir) {
  const Result<QString> location = ReadDatabaseLocation(dir.Folder());
  if (!location) qFatal("no location: %s", qPrintable(location.Error()));
  const auto loads = Must(OpenStoreEngine(*location))->ReadLoads();
  if (!loads) qFatal("loads not read: %s", qPrintable(loads.Error()));
  return *loads;
}

}  // namespace

class LoadRecordsTest : public QObject {
  Q_OBJECT
 private slots:
  // Every test function runs once per global data row from test_backend::AddRows; init then
  // switches the station to that row's backend before each run.
  void initTestCase_data() { test_backend::AddRows(); }
  void init();
  void EachLoadAddsOneRow_data();
  void EachLoadAddsOneRow();
  void RowsFollowTheLoadsInOrder();
  void AFailedWriteIsToldOnceAndLoadsGoOn();
};

void LoadRecordsTest::init() { SELECT_ROW_BACKEND(); }

void LoadRecordsTest::EachLoadAddsOneRow_data() {
  QTest::addColumn<bool>("card_installed");
  QTest::addColumn<QList<int>>("selected");
  QTest::addColumn<QList<GpibStatus>>("statuses");
  QTest::addColumn<int>("slot");
  QTest::addColumn<QString>("board");
  QTest::addColumn<QString>("address");
  QTest::addColumn<QString>("outcome");
  // The pattern is matched with DotMatchesEverythingOption, so ".*" also spans the CR LF between
  // two reports; "^$" requires that there is no report at all.
  QTest::addColumn<QString>("reports");  // a regular expression

  QTest::newRow("every call succeeds") << true << QList<int>{1} << QList<GpibStatus>{} << 1 << "0"
                                       << "5"
                                       << "sent"
                                       << "^$";
  // Slots 1 and 2 are ticked, and the row names slot 2, board "1", address "6": the last ticked
  // slot is the one loaded. The single scripted status goes to SendIFC.
  QTest::newRow("a call is reported")
      << true << QList<int>{1, 2} << QList<GpibStatus>{Status(0x8000, 7, 0)} << 2 << "1"
      << "6"
      << "failed"
      << "^Error SendIFC\\..*ENEB";
  // The calls after a report go out after taking unit 0 offline, which takes a status too.
  QTest::newRow("two calls are reported, CR LF between them")
      << true << QList<int>{3}
      << QList<GpibStatus>{Status(0x8000, 7, 0), {}, Status(0x8100, 2, 3), {}, {}} << 3 << "2"
      << "7"
      << "failed"
      << "^Error SendIFC\\..*ENEB.*\\r\\nError Sending Command Line\\..*ENOL";
  // With the card clear nothing reaches the bus and no box is shown, yet the row still records
  // slot 3 with its board and address and the outcome "not sent".
  QTest::newRow("card not installed") << false << QList<int>{3} << QList<GpibStatus>{} << 3 << "2"
                                      << "7"
                                      << "not sent"
                                      << "^$";
  // With no slot ticked the row holds slot 0 and an empty board and address, and its reports field
  // is exactly the single box text.
  QTest::newRow("no slot selected") << true << QList<int>{} << QList<GpibStatus>{} << 0 << ""
                                    << ""
                                    << "failed"
                                    << "^Error No Interface set\\.$";
}

void LoadRecordsTest::EachLoadAddsOneRow() {
  QFETCH(bool, card_installed);
  QFETCH(QList<int>, selected);
  QFETCH(QList<GpibStatus>, statuses);
  QFETCH(int, slot);
  QFETCH(QString, board);
  QFETCH(QString, address);
  QFETCH(QString, outcome);
  QFETCH(QString, reports);

  StationDir dir;
  WriteStation(dir, card_installed);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  SelectSlots(station.window(), selected);
  // Statuses are queued before the click, so the first scripted status goes to the first driver
  // call of this load.
  station.board.next_statuses = statuses;
  // The time is formatted like loaded_at (UTC ISO 8601 with milliseconds), so comparing the two
  // strings compares the times.
  const QString before = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
  QVERIFY(station.Load());
  // The row is read through a separate engine, so the session's pending load records are written
  // out first.
  station.station().Session().FlushLoadRecords();

  const QList<load_records::LoadRecord> loads = Loads(dir);
  QCOMPARE(loads.size(), 1);
  const load_records::LoadRecord& load = loads.front();
  QVERIFY(load.load_id > 0);
  // Exactly three millisecond digits and a trailing Z are required; a different form would also
  // make the string comparison with `before` meaningless.
  QVERIFY(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"))
              .match(load.loaded_at)
              .hasMatch());
  QVERIFY2(load.loaded_at >= before, qPrintable(load.loaded_at));
  QCOMPARE(load.host, change_history::ThisHost());
  QCOMPARE(load.station_folder, dir.Root());
  QCOMPARE(load.user_name, change_history::ThisUser());
  QCOMPARE(load.access_mode, QStringLiteral("Operator"));
  QCOMPARE(load.cmd_id, QStringLiteral("DMM-01"));
  QCOMPARE(load.slot, slot);
  QCOMPARE(load.board, board);
  QCOMPARE(load.address, address);
  QCOMPARE(load.card_installed, card_installed);
  QCOMPARE(load.outcome, outcome);
  QVERIFY2(QRegularExpression(reports, QRegularExpression::DotMatchesEverythingOption)
               .match(load.reports)
               .hasMatch(),
           qPrintable(load.reports));
  // The reports on record are the boxes the technician saw.
  QStringList shown;
  for (const auto& message : station.dialogs.messages) shown << message.text;
  // With no boxes shown, both sides are empty strings.
  QCOMPARE(load.reports, shown.join(QStringLiteral("\r\n")));
  // A load refused before any call can take less than a microsecond; one that calls the bus
  // waits for its worker thread at least.
  QVERIFY(load.micros >= 0);
  if (card_installed && !selected.isEmpty()) QVERIFY(load.micros > 0);
}

void LoadRecordsTest::RowsFollowTheLoadsInOrder() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  // Three loads, one slot each, then a single flush: the rows must still come back in load order.
  for (const QList<int>& selected : {QList<int>{1}, QList<int>{2}, QList<int>{3}}) {
    SelectSlots(station.window(), selected);
    QVERIFY(station.Load());
  }
  station.station().Session().FlushLoadRecords();
  QList<int> recorded;
  qint64 last_id = 0;
  for (const auto& load : Loads(dir)) {
    recorded << load.slot;
    // Because last_id starts at 0, each id must be positive and larger than the one before it.
    QVERIFY(load.load_id > last_id);
    last_id = load.load_id;
  }
  QCOMPARE(recorded, (QList<int>{1, 2, 3}));
}

void LoadRecordsTest::AFailedWriteIsToldOnceAndLoadsGoOn() {
  StationDir dir;
  WriteStation(dir, true);
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  SelectSlots(station.window(), {1});
  // The table is gone behind the station's back: no row can be written from now on.
  if (dir.Library() != nullptr) {
    // The shared library takes its own statement with the table name quoted; the SQLite file is
    // changed directly. Either way the station is not told.
    dir.Library()->Exec(QStringLiteral(R"(DROP TABLE "LoadRecords")"));
  } else {
    dir.ExecuteSql(QStringLiteral("DROP TABLE LoadRecords"));
  }
  for (int load = 0; load < 2; ++load) {
    QVERIFY(station.Load());
    station.station().Session().FlushLoadRecords();
    // QTRY_COMPARE keeps running events until there is one message. On the second pass the count
    // must still be 1, so the second failed write adds no box.
    QTRY_COMPARE(station.dialogs.messages.size(), 1);
  }
  // Both loads went out whole.
  QCOMPARE(CallNames(station.board.calls),
           (QStringList{"SendIFC", "Send", "Send", "SendIFC", "Send", "Send"}));
  // The single box names the table and says the load is "not on record".
  const QString told = station.dialogs.messages.front().text;
  QVERIFY2(told.contains(QStringLiteral("LoadRecords")) &&
               told.contains(QStringLiteral("not on record")),
           qPrintable(told));
}

QTEST_MAIN(LoadRecordsTest)
#include "test_load_records.moc"
