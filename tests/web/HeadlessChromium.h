#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Debian's chromium, headless, driven through its DevTools protocol on a pipe (the browser reads
// commands on fd 3 and writes answers and events on fd 4, each message ended by a NUL byte): a
// page opened, a script expression evaluated in it, a condition waited for. A fresh profile each
// time; no network beyond the address it is sent to.
class HeadlessChromium {
 public:
  // Why there is no browser to drive here, empty when there is one.
  static QString Unavailable();

  HeadlessChromium();
  ~HeadlessChromium();
  HeadlessChromium(const HeadlessChromium&) = delete;
  HeadlessChromium& operator=(const HeadlessChromium&) = delete;

  // Opens the page (starting the browser the first time); returns once it has loaded. Empty on
  // success, else why.
  QString Open(const QString& url);
  // The value of the expression in the page (a promise is awaited); undefined on a failure.
  QJsonValue Evaluate(const QString& expression);
  // Evaluates the expression until it is true; false when it is not within timeout_ms.
  bool WaitFor(const QString& expression, int timeout_ms = 10000);
  // The page as the browser holds it now.
  QString Html() {
    return Evaluate(QStringLiteral("document.documentElement.outerHTML")).toString();
  }

 private:
  QString Start();
  QJsonObject Call(const QString& method, const QJsonObject& params, bool in_page = true);
  bool Send(const QJsonObject& message);
  // The next message, or an empty object when none comes within timeout_ms.
  QJsonObject Receive(int timeout_ms);

  QTemporaryDir profile_;
  QProcess process_;
  int to_browser_ = -1;
  int from_browser_ = -1;
  QByteArray pending_;
  int next_id_ = 1;
  QString session_;
  QList<QJsonObject> events_;
};
