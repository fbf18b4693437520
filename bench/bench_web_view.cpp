// Figures for quarvel-test-web with 100,000 tests, on a SQLite file and on a library: /api/tests
// and /tests (time to the first byte and to the last), a filter typed in a headless chromium, and
// the time from a stored load to its line on an open /loads page.
//
// It starts a private PostgreSQL server of its own with tests/support/pg-server.sh, and stops it
// at the end; without chromium the browser figures are left out.

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../tests/web/HeadlessChromium.h"
#include "PrivateServer.h"
#include "core/records/DatabaseLocation.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/loads/LoadRecords.h"
#include "support/Backends.h"
#include "support/Must.h"
#include "support/StationDir.h"

namespace {

constexpr int kTests = 100000;
constexpr int kRuns = 5;
constexpr int kLoads = 20;

QList<CommandRecord> MakeTests(int count) {
  QList<CommandRecord> tests;
  tests.reserve(count);
  for (int i = 0; i < count; ++i) {
    tests.append({QStringLiteral("T-%1").arg(i, 6, 10, QLatin1Char('0')),
                  QStringLiteral("*RST;CONF:VOLT:DC %1").arg(i % 100), QStringLiteral("READ?"),
                  QStringLiteral("Connect the probe to TP%1.").arg(i % 50)});
  }
  return tests;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

class View {
 public:
  explicit View(const StationDir& dir) {
    process_.start(QStringLiteral(QUARVEL_WEB_TOOL),
                   {QStringLiteral("-C"), dir.Root(), QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1:0")});
    if (!process_.waitForReadyRead(30000)) qFatal("quarvel-test-web did not start");
    const auto match = QRegularExpression(QStringLiteral(R"(:(\d+)/)"))
                           .match(QString::fromUtf8(process_.readLine()));
    port_ = match.captured(1).toUShort();
  }
  ~View() {
    process_.terminate();
    process_.waitForFinished();
  }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

  // Milliseconds to the first byte of the answer and to its last.
  std::pair<double, double> Get(const QByteArray& path) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port_);
    if (!socket.waitForConnected()) qFatal("no connection");
    QElapsedTimer timer;
    timer.start();
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    if (!socket.waitForReadyRead(60000)) qFatal("no answer");
    const double first = timer.nsecsElapsed() / 1e6;
    // The answer ends where its Content-Length says, whether or not the connection stays open.
    QByteArray answer = socket.readAll();
    qsizetype end = -1;
    while (end < 0 || answer.size() < end) {
      if (end < 0) {
        const qsizetype head_end = answer.indexOf("\r\n\r\n");
        const auto length = QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)"))
                                .match(QString::fromLatin1(answer.left(head_end)));
        if (head_end >= 0 && length.hasMatch())
          end = head_end + 4 + length.captured(1).toLongLong();
        if (end >= 0 && answer.size() >= end) break;
      }
      if (!socket.waitForReadyRead(60000)) qFatal("the answer stopped");
      answer += socket.readAll();
    }
    return {first, timer.nsecsElapsed() / 1e6};
  }

 private:
  QProcess process_;
  quint16 port_ = 0;
};

void Figures(const char* engine) {
  StationDir dir;
  dir.WriteDatabase(MakeTests(kTests));
  const QString location = Must(ReadDatabaseLocation(dir.Folder()));
  Must(Must(OpenStoreEngine(location))->PrepareLoadRecords());
  View view(dir);
  for (const char* path : {"/api/tests", "/tests"}) {
    std::vector<double> first;
    std::vector<double> last;
    for (int run = 0; run < kRuns; ++run) {
      const auto [to_first, to_last] = view.Get(path);
      first.push_back(to_first);
      last.push_back(to_last);
    }
    std::printf("%s, %d tests, GET %s, median of %d: first byte %.1f ms, last byte %.1f ms\n",
                engine, kTests, path, kRuns, Median(first), Median(last));
  }
  if (!HeadlessChromium::Unavailable().isEmpty()) {
    std::printf("%s\n", qPrintable(HeadlessChromium::Unavailable()));
    return;
  }
  HeadlessChromium browser;
  QElapsedTimer opened;
  opened.start();
  if (!browser.Open(view.Base() + QStringLiteral("/tests")).isEmpty()) qFatal("no page");
  const double loaded = opened.nsecsElapsed() / 1e6;
  browser.WaitFor(QStringLiteral("document.documentElement.dataset.tests === 'ready'"), 60000);
  std::printf("%s, /tests in chromium: loaded %.0f ms, whole list filterable %.0f ms\n", engine,
              loaded, opened.nsecsElapsed() / 1e6);
  std::vector<double> filters;
  for (const char* needle : {"T-0999", "volt:dc 42", "tp7", "x", "T-"}) {
    filters.push_back(
        browser
            .Evaluate(
                QStringLiteral("(() => { const f = document.getElementById('filter');"
                               "const t = performance.now(); f.value = '%1';"
                               "f.dispatchEvent(new Event('input'));"
                               "document.body.offsetHeight; return performance.now() - t; })()")
                    .arg(QLatin1String(needle)))
            .toDouble());
  }
  std::printf(
      "%s, a filter over %d tests in chromium (with layout), median of %zu: %.1f ms, "
      "slowest %.1f ms\n",
      engine, kTests, filters.size(), Median(filters),
      *std::max_element(filters.begin(), filters.end()));

  if (!browser.Open(view.Base() + QStringLiteral("/loads")).isEmpty()) qFatal("no page");
  browser.WaitFor(QStringLiteral("document.documentElement.dataset.live === 'open'"));
  std::vector<double> delays;
  for (int i = 0; i < kLoads; ++i) {
    browser.Evaluate(QStringLiteral(
        "window.seen = 0; new MutationObserver(() => { if (!window.seen) window.seen = Date.now(); "
        "})"
        ".observe(document.querySelector('main'), {childList: true, subtree: true}); true"));
    load_records::LoadRecord load;
    load.loaded_at = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    load.host = QStringLiteral("bench");
    load.station_folder = dir.Root();
    load.user_name = QStringLiteral("bench");
    load.access_mode = QStringLiteral("Operator");
    load.cmd_id = QStringLiteral("T-%1").arg(i);
    load.outcome = QStringLiteral("sent");
    const qint64 stored_at = QDateTime::currentMSecsSinceEpoch();
    Must(Must(OpenStoreEngine(location))->AddLoad(load));
    if (!browser.WaitFor(QStringLiteral("window.seen > 0"), 10000)) qFatal("the load never showed");
    delays.push_back(browser.Evaluate(QStringLiteral("window.seen")).toDouble() -
                     static_cast<double>(stored_at));
  }
  std::printf(
      "%s, from a stored load to its line on an open /loads page, median of %d: %.0f ms, "
      "slowest %.0f ms\n",
      engine, kLoads, Median(delays), *std::max_element(delays.begin(), delays.end()));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  test_backend::Use(Backend::Sqlite);
  Figures("SQLite");
  PrivateServer server;
  if (!server.Started()) {
    std::printf("library: no PostgreSQL server could be started\n");
    return 0;
  }
  test_backend::Use(Backend::Postgres);
  Figures("library");
  return 0;
}
