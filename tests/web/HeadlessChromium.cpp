/*
 * Starts a headless chromium on the first Open and talks to it over two pipes carrying JSON
 * messages that each end in a NUL byte. Send writes a command and Receive splits the byte stream
 * on NUL to return one message. Call matches answers to commands by an increasing id. Messages
 * that arrive while Call waits are kept in events_, where Open looks for the page's load event.
 * Start creates a page target and attaches to it, and the session id it gets is added to each
 * later in-page command, so Evaluate needs a successful Open first.
 */
#include "HeadlessChromium.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

namespace {

// Each Call's wait and Open's wait for the load event get this limit separately, so one Open can
// take up to twice as long.
constexpr int kCallTimeoutMs = 30000;

// Empty when no chromium is found on PATH, which is what Unavailable tests.
QString Browser() { return QStandardPaths::findExecutable(QStringLiteral("chromium")); }

}  // namespace

QString HeadlessChromium::Unavailable() {
  return Browser().isEmpty()
             ? QStringLiteral("no chromium here (Debian package chromium): the browser cases skip")
             : QString();
}

HeadlessChromium::HeadlessChromium() = default;

// The parent's pipe ends are closed after the process is gone; both stay -1 when Start never
// opened them.
HeadlessChromium::~HeadlessChromium() {
  if (process_.state() != QProcess::NotRunning) {
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  if (to_browser_ >= 0) ::close(to_browser_);
  if (from_browser_ >= 0) ::close(from_browser_);
}

QString HeadlessChromium::Open(const QString& url) {
  if (process_.state() == QProcess::NotRunning) {
    if (const QString started = Start(); !started.isEmpty()) return started;
  }
  // Cleared before navigating so a load event from an earlier page cannot end this wait; events
  // that arrive during the navigate Call itself are kept and checked first.
  events_.clear();
  Call(QStringLiteral("Page.navigate"), {{QStringLiteral("url"), url}});
  const QDeadlineTimer deadline(kCallTimeoutMs);
  for (;;) {
    // Each pass scans the collected events, then drops them and reads one more message, so each
    // message is examined once.
    for (const QJsonObject& event : std::as_const(events_)) {
      if (event.value(QStringLiteral("method")) == QLatin1String("Page.loadEventFired")) return {};
    }
    events_.clear();
    if (deadline.hasExpired()) return QStringLiteral("the page %1 did not load").arg(url);
    // An empty object means the poll timed out or the pipe gave nothing, and the loop then
    // rechecks the deadline.
    const QJsonObject message = Receive(static_cast<int>(deadline.remainingTime()));
    if (!message.isEmpty()) events_.append(message);
  }
}

QString HeadlessChromium::Start() {
  // commands carries data to the browser and answers carries data back; O_CLOEXEC keeps the
  // parent's own ends out of the child.
  int commands[2];
  int answers[2];
  if (::pipe2(commands, O_CLOEXEC) != 0 || ::pipe2(answers, O_CLOEXEC) != 0)
    return QStringLiteral("no pipes");
  // Runs in the child between fork and exec, moving the browser's ends of both pipes to the fixed
  // descriptors that pipe mode uses.
  process_.setChildProcessModifier([commands, answers] {
    // dup2 leaves the copies open across exec.
    ::dup2(commands[0], 3);
    ::dup2(answers[1], 4);
  });
  // Stderr reaches the test's own stderr while stdout is discarded.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.setStandardOutputFile(QProcess::nullDevice());
  process_.start(
      Browser(),
      {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
       QStringLiteral("--disable-gpu"), QStringLiteral("--disable-quic"),
       QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
       QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
       QStringLiteral("--user-data-dir=") + profile_.path(),
       QStringLiteral("--remote-debugging-pipe"), QStringLiteral("about:blank")});
  ::close(commands[0]);
  ::close(answers[1]);
  // Closing the child's ends in the parent leaves the browser as the only writer on answers, so
  // its exit shows up as end of file in Receive.
  to_browser_ = commands[1];
  from_browser_ = answers[0];
  if (!process_.waitForStarted()) return QStringLiteral("chromium did not start");

  // Browser-level commands are sent without a session id, since none exists yet.
  const QJsonObject target = Call(QStringLiteral("Target.createTarget"),
                                  {{QStringLiteral("url"), QStringLiteral("about:blank")}}, false);
  const QString target_id = target.value(QStringLiteral("targetId")).toString();
  if (target_id.isEmpty()) return QStringLiteral("chromium made no page");
  // flatten lets later commands reach the page by carrying sessionId in the message itself.
  const QJsonObject attached =
      Call(QStringLiteral("Target.attachToTarget"),
           {{QStringLiteral("targetId"), target_id}, {QStringLiteral("flatten"), true}}, false);
  session_ = attached.value(QStringLiteral("sessionId")).toString();
  if (session_.isEmpty()) return QStringLiteral("chromium did not attach to its page");
  // Page.enable makes the browser send Page.loadEventFired, which Open waits for.
  Call(QStringLiteral("Page.enable"), {});
  return {};
}

QJsonValue HeadlessChromium::Evaluate(const QString& expression) {
  const QJsonObject result =
      Call(QStringLiteral("Runtime.evaluate"), {{QStringLiteral("expression"), expression},
                                                {QStringLiteral("returnByValue"), true},
                                                {QStringLiteral("awaitPromise"), true}});
  // A thrown exception or rejected promise comes back as exceptionDetails; a Call that timed out
  // returns an empty object, which also yields undefined through the value lookups below.
  if (result.contains(QStringLiteral("exceptionDetails"))) return QJsonValue(QJsonValue::Undefined);
  return result.value(QStringLiteral("result")).toObject().value(QStringLiteral("value"));
}

bool HeadlessChromium::WaitFor(const QString& expression, int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  for (;;) {
    // toBool gives false for undefined and non-boolean values, so a failing expression keeps the
    // loop polling every 20 ms until the deadline.
    if (Evaluate(expression).toBool()) return true;
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
}

// Returns the result object of the matching answer, or empty when sending fails or no answer comes
// in time; an error answer has no result and also gives empty.
QJsonObject HeadlessChromium::Call(const QString& method, const QJsonObject& params, bool in_page) {
  // Events carry no id and read as 0, which ids starting at 1 never equal.
  const int id = next_id_++;
  QJsonObject message{{QStringLiteral("id"), id},
                      {QStringLiteral("method"), method},
                      {QStringLiteral("params"), params}};
  if (in_page) message.insert(QStringLiteral("sessionId"), session_);
  if (!Send(message)) return {};
  const QDeadlineTimer deadline(kCallTimeoutMs);
  while (!deadline.hasExpired()) {
    const QJsonObject answer = Receive(static_cast<int>(deadline.remainingTime()));
    if (answer.value(QStringLiteral("id")).toInt() == id)
      return answer.value(QStringLiteral("result")).toObject();
    // Events and late answers to earlier timed-out calls are kept for Open.
    if (!answer.isEmpty()) events_.append(answer);
  }
  return {};
}

bool HeadlessChromium::Send(const QJsonObject& message) {
  QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
  // Compact JSON holds no raw NUL, so the appended one marks the end of the message unambiguously.
  bytes.append('\0');
  qsizetype written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(to_browser_, bytes.constData() + written,
                              static_cast<size_t>(bytes.size() - written));
    // A short write continues from where it stopped; an error or zero-length write gives up.
    if (n <= 0) return false;
    written += n;
  }
  return true;
}

QJsonObject HeadlessChromium::Receive(int timeout_ms) {
  const QDeadlineTimer deadline(timeout_ms);
  for (;;) {
    // A message already buffered is returned before the pipe is touched, since one read can bring
    // several.
    const qsizetype end = pending_.indexOf('\0');
    if (end >= 0) {
      const QByteArray message = pending_.left(end);
      // Removing through the terminator keeps the rest, possibly a partial message, for the next
      // call.
      pending_.remove(0, end + 1);
      // Malformed JSON or a non-object document comes back as an empty object.
      return QJsonDocument::fromJson(message).object();
    }
    pollfd wait{from_browser_, POLLIN, 0};
    // The remaining time is clamped at 0, so an expired deadline polls once without blocking; a
    // timeout or poll error returns empty.
    if (::poll(&wait, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime()))) <= 0)
      return {};
    char buffer[65536];
    const ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
    // End of file after the browser exits, or a read error, also returns empty.
    if (n <= 0) return {};
    pending_.append(buffer, n);
  }
}
