/*
 * Runs the web tool under test as a child process listening on a loopback port and learns its base
 * URL from the first line it prints. It then sends HTTP requests to that base one at a time,
 * waiting for each reply. Start must succeed before Request, since Request puts base_ in front of
 * every path.
 */
#include "WebViewProcess.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

QString WebViewProcess::Start(const QStringList& arguments) {
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  // Port 0 lets the system pick a free port, which only the announced line reveals.
  process_.start(
      QStringLiteral(QUARVEL_WEB_TOOL),
      arguments + QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0")});
  if (!process_.waitForStarted()) return QStringLiteral("quarvel-test-web did not start");
  if (!process_.waitForReadyRead(30000)) return QStringLiteral("quarvel-test-web said nothing");
  const QString line = QString::fromUtf8(process_.readLine()).trimmed();
  // The capture keeps scheme, host and port without the trailing slash, so paths given to Request
  // should begin with one.
  const auto match =
      QRegularExpression(QStringLiteral(R"(^Serving (http://127\.0\.0\.1:\d+)/$)")).match(line);
  if (!match.hasMatch()) return QStringLiteral("quarvel-test-web said: ") + line;
  base_ = match.captured(1);
  return {};
}

WebViewProcess::~WebViewProcess() { Stop(); }

// True only when the process was running and exited normally with code 0 within ten seconds of the
// terminate request; a kill counts as failure.
bool WebViewProcess::Stop() {
  if (process_.state() == QProcess::NotRunning) return false;
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished();
    return false;
  }
  return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

// Header names compare case-insensitively and the first match wins; an absent header gives an
// empty array.
QByteArray WebViewProcess::Answer::Header(const QByteArray& name) const {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

WebViewProcess::Answer WebViewProcess::Request(const QByteArray& method, const QString& path) {
  QNetworkRequest request(QUrl(base_ + path));
  QNetworkReply* reply = network_.sendCustomRequest(request, method);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Whichever comes first, the reply finishing or 30 seconds, ends the local loop; after a timeout
  // the reply is read unfinished, and status is 0 when no HTTP status arrived.
  QTimer::singleShot(30000, &loop, &QEventLoop::quit);
  loop.exec();
  Answer answer;
  answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  answer.body = reply->readAll();
  answer.headers = reply->rawHeaderPairs();
  reply->deleteLater();
  return answer;
}
