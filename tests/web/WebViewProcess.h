#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

// quarvel-test-web run as the program it is, on 127.0.0.1 and a free port, until the test ends
// (then stopped by SIGTERM, as a service manager would).
class WebViewProcess {
 public:
  // Starts it with these arguments (and --listen 127.0.0.1:0); empty on success, else why not.
  QString Start(const QStringList& arguments);
  ~WebViewProcess();

  // "http://127.0.0.1:PORT"
  const QString& Base() const { return base_; }
  // Stops it; whether it ended cleanly (status 0).
  bool Stop();

  struct Answer {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray Header(const QByteArray& name) const;
  };
  // One request, waited for.
  Answer Request(const QByteArray& method, const QString& path);

 private:
  QProcess process_;
  QString base_;
  QNetworkAccessManager network_;
};
