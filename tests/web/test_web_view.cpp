// quarvel-test-web over a real store (a SQLite file, or a library on the test server): what it
// answers over HTTP, its JSON, and its pages in a real headless chromium, with a test whose text
// is markup, and a load made by a running station showing up on an open /loads page.

#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalBlocker>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

#include "HeadlessChromium.h"
#include "WebViewProcess.h"
#include "core/records/DatabaseLocation.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/exchange/TableExchange.h"
#include "core/records/loads/LoadRecords.h"
#include "support/Backends.h"
#include "support/Must.h"
#include "support/RunningStation.h"
#include "support/StationDir.h"
#include "support/WindowControl.h"

namespace {

// The three tests the store starts with, each given as CmdID, CommandDetail0, CommandDetail1 and
// Instructions; kPsuChanged differs from kPsu only in CommandDetail1, so importing it over kPsu
// records one change whose Before and After JsonApi and the /tests/PSU-1 page check.
const CommandRecord kPsu{"PSU-1", "*RST", "VOLT 5", "Connect the supply."};
const CommandRecord kPsuChanged{"PSU-1", "*RST", "VOLT 12", "Connect the supply."};
// Free text that is markup: it must show as the text it is.
const CommandRecord kHostile{"X<script>", "<script>window.owned=1</script>",
                             "<img src=x onerror=\"window.owned=2\">", "a & b 'quoted' \"double\""};
// An ID that needs encoding in a path.
const CommandRecord kOddId{"A/B C%", "MEAS?", "", ""};

// Reads the store location that the station folder names; WriteStore calls it again for each
// engine it opens.
QString Location(const StationDir& dir) { return Must(ReadDatabaseLocation(dir.Folder())); }

// Only cmd_id, outcome and reports vary between loads, so both stored loads share one host, time
// and folder. The host bench-7 is what the floor page and the "/" row of HttpAnswers look for, and
// the folder's angle brackets must come out as text on the floor page.
load_records::LoadRecord Load(const QString& cmd_id, const QString& outcome,
                              const QString& reports) {
  load_records::LoadRecord load;
  load.loaded_at = QStringLiteral("2026-01-02T03:04:05.678Z");
  load.host = QStringLiteral("bench-7");
  load.station_folder = QStringLiteral("/srv/stations/<line 2>");
  load.user_name = QStringLiteral("tech");
  load.access_mode = QStringLiteral("Operator");
  load.cmd_id = cmd_id;
  load.slot = 1;
  load.board = QStringLiteral("0");
  load.address = QStringLiteral("5");
  load.card_installed = true;
  load.outcome = outcome;
  load.reports = reports;
  load.micros = 1234;
  return load;
}

// The store every case starts from: three tests, one of them changed since, and two loads.
void WriteStore(const StationDir& dir) {
  // The steps run in this order: the three original tests first, then the load records prepared,
  // then the import that turns kPsu into kPsuChanged and records its change, then the two loads.
  // Each step opens its own engine, which lasts only for that statement.
  dir.WriteDatabase({kPsu, kHostile, kOddId});
  dir.WriteSettings({"0", "1", "2", "5", "6", "7", "", "1"});
  Must(Must(OpenStoreEngine(Location(dir)))->PrepareLoadRecords());
  const auto library = Must(Must(OpenStoreEngine(Location(dir)))->OpenLibrary());
  // kHostile and kOddId come in unchanged, so after this import the change history holds a change
  // only for PSU-1.
  Must(library->Import({kPsuChanged, kHostile, kOddId}, false, QStringLiteral("import of a test"),
                       std::nullopt));
  Must(Must(OpenStoreEngine(Location(dir)))
           ->AddLoad(Load(QStringLiteral("PSU-1"), QStringLiteral("sent"), {})));
  // The second load is the failed one, and its reports hold markup split over two lines by CRLF;
  // later checks rely on both.
  Must(Must(OpenStoreEngine(Location(dir)))
           ->AddLoad(Load(QStringLiteral("X<script>"), QStringLiteral("failed"),
                          QStringLiteral("Error SendIFC.\r\n<b>not bold</b>"))));
}

// Turns text into a quoted JavaScript string literal by writing it as a one-element JSON array and
// cutting off the brackets. For example, a"b becomes ["a\"b"], and that becomes "a\"b", so quotes
// and markup in the store can be put into the evaluated script without breaking it.
QString Js(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact))
      .mid(1)
      .chopped(1);
}

// Every file of the folder with its bytes.
QMap<QString, QByteArray> Snapshot(const QString& folder) {
  // Maps each path to its bytes. Hidden and system files are included, so a lock or journal file
  // left by the view would also show up as a difference.
  QMap<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    // A file that cannot be opened is still recorded, as "?", so a file appearing or vanishing
    // changes the map either way.
    files.insert(path, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
  }
  return files;
}

}  // namespace

// Each slot builds its own StationDir and its own view, so no case sees what another case did to
// the store.
class WebViewTest : public QObject {
  Q_OBJECT
 private slots:
  // Every case runs once for each backend row, and init picks that row's backend before the case
  // starts.
  void initTestCase_data() { test_backend::AddRows(); }
  void init();
  void HttpAnswers_data();
  void HttpAnswers();
  void JsonApi();
  void SlowAndOversizedClientsStallNoOne();
  void NeverWritesTheStationFolder();
  void PagesShowTheStore();
  void MarkupInTheStoreStaysText_data();
  void MarkupInTheStoreStaysText();
  void TestsFilterAsYouType();
  void LoadAppearsOnAnOpenPageWithoutReload();

 private:
  void StartView(StationDir& dir, WebViewProcess& view);
  void OpenPage(HeadlessChromium& browser, const WebViewProcess& view, const QString& path);
};

void WebViewTest::init() { SELECT_ROW_BACKEND(); }

// The view is pointed at the station root with -C only after the store is fully written, so it
// never sees a store that is half built.
void WebViewTest::StartView(StationDir& dir, WebViewProcess& view) {
  WriteStore(dir);
  const QString started = view.Start({QStringLiteral("-C"), dir.Root()});
  if (!started.isEmpty()) QFAIL(qPrintable(started));
}

void WebViewTest::OpenPage(HeadlessChromium& browser, const WebViewProcess& view,
                           const QString& path) {
  // A machine without chromium skips the browser cases instead of failing them.
  const QString unavailable = HeadlessChromium::Unavailable();
  if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
  const QString opened = browser.Open(view.Base() + path);
  if (!opened.isEmpty()) QFAIL(qPrintable(opened));
}

// An empty body column matches any body, because every QByteArray contains the empty one; in those
// rows only the status and the type are checked.
void WebViewTest::HttpAnswers_data() {
  QTest::addColumn<QByteArray>("method");
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("type");  // the start of Content-Type
  QTest::addColumn<QByteArray>("body");  // contained in the body

  QTest::newRow("the floor") << QByteArray("GET") << "/" << 200 << QByteArray("text/html")
                             << QByteArray("bench-7");
  QTest::newRow("HEAD has no body")
      << QByteArray("HEAD") << "/loads" << 200 << QByteArray("text/html") << QByteArray();
  // The encoded path decodes to kOddId's ID "A/B C%", and MEAS? is its CommandDetail0.
  QTest::newRow("a test by its encoded ID") << QByteArray("GET") << "/tests/A%2FB%20C%25" << 200
                                            << QByteArray("text/html") << QByteArray("MEAS?");
  QTest::newRow("the script") << QByteArray("GET") << "/static/app.js" << 200
                              << QByteArray("text/javascript") << QByteArray("EventSource");
  QTest::newRow("POST") << QByteArray("POST") << "/" << 405 << QByteArray("text/plain")
                        << QByteArray("Only GET and HEAD");
  QTest::newRow("PUT on the API") << QByteArray("PUT") << "/api/tests" << 405
                                  << QByteArray("text/plain") << QByteArray();
  QTest::newRow("DELETE a test") << QByteArray("DELETE") << "/tests/PSU-1" << 405
                                 << QByteArray("text/plain") << QByteArray();
  QTest::newRow("no such page") << QByteArray("GET") << "/admin" << 404 << QByteArray("text/html")
                                << QByteArray("No page here.");
  // The dots are percent-encoded, so the path reaches the server still holding "..".
  QTest::newRow("outside the assets") << QByteArray("GET") << "/static/%2E%2E/main.cpp" << 404
                                      << QByteArray("text/html") << QByteArray();
  QTest::newRow("below a test") << QByteArray("GET") << "/tests/PSU-1/x" << 404
                                << QByteArray("text/html") << QByteArray();
  QTest::newRow("no such test") << QByteArray("GET") << "/tests/NONE" << 404
                                << QByteArray("text/html") << QByteArray("There is no test NONE.");
  QTest::newRow("no such API") << QByteArray("GET") << "/api/stations" << 404
                               << QByteArray("application/json") << QByteArray("\"error\"");
  QTest::newRow("a wrong date") << QByteArray("GET") << "/api/loads?since=yesterday" << 400
                                << QByteArray("application/json") << QByteArray("since");
}

// Every answer, the errors included, must carry the three Content-Security-Policy directives, and
// every 405 must name GET and HEAD in Allow.
void WebViewTest::HttpAnswers() {
  QFETCH(QByteArray, method);
  QFETCH(QString, path);
  QFETCH(int, status);
  QFETCH(QByteArray, type);
  QFETCH(QByteArray, body);

  StationDir dir;
  WebViewProcess view;
  StartView(dir, view);
  const WebViewProcess::Answer answer = view.Request(method, path);
  QCOMPARE(answer.status, status);
  QVERIFY2(answer.Header("Content-Type").startsWith(type), answer.Header("Content-Type"));
  QVERIFY2(answer.body.contains(body), answer.body.left(400));
  if (method == "HEAD") QVERIFY(answer.body.isEmpty());
  if (status == 405) QCOMPARE(answer.Header("Allow"), QByteArray("GET, HEAD"));
  const QByteArray policy = answer.Header("Content-Security-Policy");
  QVERIFY2(policy.contains("default-src 'none'") && policy.contains("script-src 'self'") &&
               policy.contains("style-src 'self'"),
           policy);
  QVERIFY(view.Stop());
}

void WebViewTest::JsonApi() {
  StationDir dir;
  WebViewProcess view;
  StartView(dir, view);

  // The API lists the tests in the order checked here: kHostile second and kOddId third.
  const auto tests = QJsonDocument::fromJson(view.Request("GET", "/api/tests").body).array();
  QCOMPARE(tests.size(), 3);
  QCOMPARE(tests.at(1).toObject().value("CommandDetail0").toString(), kHostile.CommandDetail0);
  QCOMPARE(tests.at(2).toObject().value("CmdID").toString(), kOddId.CmdID);

  const auto psu = QJsonDocument::fromJson(view.Request("GET", "/api/tests/PSU-1").body).object();
  QCOMPARE(psu.value("test").toObject().value("CommandDetail1").toString(),
           QStringLiteral("VOLT 12"));
  const QJsonObject change = psu.value("history").toArray().first().toObject();
  QCOMPARE(change.value("Action").toString(), QStringLiteral("change"));
  QCOMPARE(change.value("Before").toObject().value("CommandDetail1").toString(),
           QStringLiteral("VOLT 5"));
  QCOMPARE(change.value("After").toObject().value("CommandDetail1").toString(),
           QStringLiteral("VOLT 12"));

  // A since before the loads' shared loaded_at returns both loads, and a since after it returns
  // none. The outcome filter on its own returns just the one sent load.
  const auto loads =
      QJsonDocument::fromJson(view.Request("GET", "/api/loads?since=2026-01-01").body).array();
  QCOMPARE(loads.size(), 2);
  // In this list the failed load, which was added second, comes second, and its reports come back
  // byte for byte, CRLF and markup included.
  const QJsonObject failed = loads.at(1).toObject();
  QCOMPARE(failed.value("Outcome").toString(), QStringLiteral("failed"));
  QCOMPARE(failed.value("Reports").toString(), QStringLiteral("Error SendIFC.\r\n<b>not bold</b>"));
  QCOMPARE(failed.value("Slot").toInt(), 1);
  QCOMPARE(QJsonDocument::fromJson(view.Request("GET", "/api/loads?since=2026-01-03").body)
               .array()
               .size(),
           0);
  QCOMPARE(
      QJsonDocument::fromJson(view.Request("GET", "/api/loads?outcome=sent").body).array().size(),
      1);
}

// The slow client never sends the blank line that ends its headers. The flood sends about 64 KB of
// headers with no end to them. Neither may hold up the Request made between them.
void WebViewTest::SlowAndOversizedClientsStallNoOne() {
  StationDir dir;
  WebViewProcess view;
  StartView(dir, view);
  const quint16 port = QUrl(view.Base()).port();
  // One client sends half a request and waits; another sends headers without end.
  QTcpSocket slow;
  slow.connectToHost(QStringLiteral("127.0.0.1"), port);
  QVERIFY(slow.waitForConnected());
  slow.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  QTcpSocket flood;
  flood.connectToHost(QStringLiteral("127.0.0.1"), port);
  QVERIFY(flood.waitForConnected());
  flood.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  for (int i = 0; i < 64; ++i) flood.write("X-Filler: " + QByteArray(1000, 'x') + "\r\n");
  // Makes sure the slow client's bytes have really left the socket before the other request is
  // timed against it.
  QVERIFY(slow.waitForBytesWritten() || slow.bytesToWrite() == 0);
  // The others are answered meanwhile.
  QCOMPARE(view.Request("GET", "/api/tests").status, 200);
  // The flood is cut off, and the slow one once its time is up.
  QVERIFY(flood.state() == QAbstractSocket::UnconnectedState || flood.waitForDisconnected(30000));
  QVERIFY(slow.state() == QAbstractSocket::UnconnectedState || slow.waitForDisconnected(30000));
  // The flood is dropped without being sent any answer.
  QVERIFY(flood.readAll().isEmpty());
  QCOMPARE(view.Request("GET", "/").status, 200);
}

void WebViewTest::NeverWritesTheStationFolder() {
  StationDir dir;
  WriteStore(dir);
  // The snapshot is taken before the view starts, and the comparison is byte for byte, so any file
  // the view creates, deletes or touches during these GETs fails the case.
  const QMap<QString, QByteArray> before = Snapshot(dir.Root());
  WebViewProcess view;
  const QString started = view.Start({QStringLiteral("-C"), dir.Root()});
  QVERIFY2(started.isEmpty(), qPrintable(started));
  for (const char* path : {"/", "/tests", "/tests/PSU-1", "/loads", "/api/tests", "/api/loads"})
    QCOMPARE(view.Request("GET", QLatin1String(path)).status, 200);
  QCOMPARE(Snapshot(dir.Root()), before);
  // A station starts beside it: the view holds no lock on the folder.
  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  QVERIFY(station.dialogs.messages.isEmpty());
  QVERIFY(view.Stop());
}

void WebViewTest::PagesShowTheStore() {
  StationDir dir;
  WebViewProcess view;
  StartView(dir, view);
  HeadlessChromium browser;
  OpenPage(browser, view, QStringLiteral("/"));
  QCOMPARE(
      browser.Evaluate("document.querySelector('#stations tbody').innerText.includes('bench-7')"),
      QJsonValue(true));
  QCOMPARE(
      browser.Evaluate(
          "document.querySelector('#stations tbody').innerText.includes('/srv/stations/<line 2>')"),
      QJsonValue(true));
  // The size counts the three tests in the store.
  QCOMPARE(browser.Evaluate("document.getElementById('library-size').textContent"),
           QJsonValue(QStringLiteral("3 tests.")));
  QCOMPARE(
      browser.Evaluate("document.querySelector('#changes tbody').innerText.includes('change')"),
      QJsonValue(true));

  // The browser was already checked as available by OpenPage above.
  QVERIFY(browser.Open(view.Base() + QStringLiteral("/tests/PSU-1")).isEmpty());
  // The first history row holds both the value before the change and the value after it.
  QCOMPARE(
      browser.Evaluate("document.querySelector('#history tbody tr').innerText.includes('VOLT 5')"),
      QJsonValue(true));
  QCOMPARE(
      browser.Evaluate("document.querySelector('#history tbody tr').innerText.includes('VOLT 12')"),
      QJsonValue(true));

  QVERIFY(browser.Open(view.Base() + QStringLiteral("/loads")).isEmpty());
  QCOMPARE(browser.Evaluate("document.querySelectorAll('#rows tr.load').length"), QJsonValue(2));
  // Newest first; the failed one marked, with its reports.
  QCOMPARE(browser.Evaluate("document.querySelector('#rows tr').classList.contains('failed')"),
           QJsonValue(true));
  // The failed load's reports are two lines split by CRLF, and its row is expected to show them as
  // two .report elements.
  QCOMPARE(browser.Evaluate(
               "document.querySelectorAll('#rows tr')[0].querySelectorAll('.report').length"),
           QJsonValue(2));
}

void WebViewTest::MarkupInTheStoreStaysText_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("text");  // shown as it stands

  QTest::newRow("the tests") << "/tests" << kHostile.CommandDetail0;
  // The ID X<script> with its angle brackets percent-encoded.
  QTest::newRow("the test") << "/tests/X%3Cscript%3E" << kHostile.CommandDetail1;
  QTest::newRow("its instructions") << "/tests/X%3Cscript%3E" << kHostile.Instructions;
  QTest::newRow("the loads") << "/loads"
                             << "<b>not bold</b>";
  QTest::newRow("the floor") << "/"
                             << "X<script>";
}

void WebViewTest::MarkupInTheStoreStaysText() {
  QFETCH(QString, path);
  QFETCH(QString, text);

  StationDir dir;
  WebViewProcess view;
  StartView(dir, view);
  HeadlessChromium browser;
  OpenPage(browser, view, path);
  // The tests page fills its rows later and marks itself ready when done; any other page passes
  // this wait at once.
  browser.WaitFor(
      QStringLiteral("document.documentElement.dataset.tests === 'ready' || "
                     "document.body.dataset.page !== 'tests'"));
  QVERIFY2(browser
               .Evaluate(QStringLiteral("document.querySelector('main').textContent.includes(%1)")
                             .arg(Js(text)))
               .toBool(),
           qPrintable(browser.Html()));
  // None of the payloads may have become an element in main, and window.owned stays undefined only
  // if neither the script (which sets 1) nor the onerror handler (which sets 2) ran.
  QCOMPARE(browser.Evaluate("document.querySelectorAll('main script, main img, main b').length"),
           QJsonValue(0));
  QCOMPARE(browser.Evaluate("typeof window.owned"), QJsonValue(QStringLiteral("undefined")));
}

void WebViewTest::TestsFilterAsYouType() {
  StationDir dir;
  WebViewProcess view;
  StartView(dir, view);
  HeadlessChromium browser;
  OpenPage(browser, view, QStringLiteral("/tests"));
  QVERIFY(browser.WaitFor(QStringLiteral("document.documentElement.dataset.tests === 'ready'")));
  QCOMPARE(browser.Evaluate("document.querySelectorAll('#rows tr').length"), QJsonValue(3));
  // Setting value alone fires no event, so an input event is dispatched to run the page's filter.
  // The trailing true gives the script a plain value to return.
  browser.Evaluate(
      QStringLiteral("const f = document.getElementById('filter'); f.value = 'volt';"
                     "f.dispatchEvent(new Event('input')); true"));
  // Only PSU-1 holds VOLT (VOLT 12 after the import), so the lowercase 'volt' is expected to match
  // regardless of case.
  QCOMPARE(browser.Evaluate("document.querySelectorAll('#rows tr').length"), QJsonValue(1));
  QCOMPARE(browser.Evaluate("document.querySelector('#rows a').textContent"),
           QJsonValue(QStringLiteral("PSU-1")));
  QCOMPARE(browser.Evaluate("document.querySelector('#rows a').getAttribute('href')"),
           QJsonValue(QStringLiteral("/tests/PSU-1")));
}

void WebViewTest::LoadAppearsOnAnOpenPageWithoutReload() {
  StationDir dir;
  WebViewProcess view;
  StartView(dir, view);
  HeadlessChromium browser;
  OpenPage(browser, view, QStringLiteral("/loads"));
  // Waits until the page's live connection is open, so the load made below cannot arrive before
  // the page is listening.
  QVERIFY(browser.WaitFor(QStringLiteral("document.documentElement.dataset.live === 'open'")));
  // A reload would clear this window property, so finding it still set at the end proves the row
  // came in without one.
  browser.Evaluate(QStringLiteral("window.notReloaded = true"));
  QCOMPARE(browser.Evaluate("document.querySelectorAll('#rows tr.load').length"), QJsonValue(2));

  RunningStation station(dir.Folder());
  QVERIFY(station.Start());
  // Checks only slot 2. The blocker keeps the change from triggering the window's own handlers.
  for (const InterfaceSlot& slot : InterfaceSlots(station.window())) {
    const QSignalBlocker blocker(slot.selection);
    slot.selection->setChecked(slot.number == 2);
  }
  QVERIFY(station.Load());
  // The load record is flushed so that it reaches the store the view reads from, rather than
  // waiting in the session.
  station.station().Session().FlushLoadRecords();

  QVERIFY2(
      browser.WaitFor(QStringLiteral("document.querySelectorAll('#rows tr.load').length === 3")),
      qPrintable(browser.Html()));
  // The new load is the newest, so it is the first row; its station is this machine's host name
  // joined by a colon to the station root.
  QCOMPARE(browser.Evaluate("document.querySelector('#rows tr.load').dataset.outcome"),
           QJsonValue(QStringLiteral("sent")));
  QCOMPARE(browser.Evaluate("document.querySelector('#rows tr.load').dataset.station"),
           QJsonValue(QStringLiteral("%1:%2").arg(QSysInfo::machineHostName(), dir.Root())));
  QCOMPARE(browser.Evaluate("window.notReloaded === true"), QJsonValue(true));
}

QTEST_MAIN(WebViewTest)
#include "test_web_view.moc"
