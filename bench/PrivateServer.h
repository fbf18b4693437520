#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "support/Backends.h"

// A PostgreSQL server of the benchmark's own, started by the tests' script in a folder of its
// own and stopped when the benchmark ends.
class PrivateServer {
 public:
  // With max_connections, the server takes that many connections (the script's default
  // otherwise).
  explicit PrivateServer(int max_connections = 0) {
    qputenv("QUARVEL_PG_SERVER_DIR", dir_.path().toUtf8());
    if (max_connections > 0) {
      qputenv("QUARVEL_PG_MAX_CONNECTIONS", QByteArray::number(max_connections));
    }
    started_ = Script("start") == 0 && !pg_test_server::AdminUri().isEmpty();
  }
  ~PrivateServer() { Script("stop"); }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  bool Started() const { return started_; }
  // The script's folder for this server (it names the data folder in its file "datadir").
  QString FilePath(const QString& name) const { return dir_.filePath(name); }

 private:
  int Script(const char* command) {
    return QProcess::execute(QStringLiteral("bash"),
                             {QStringLiteral(QUARVEL_SOURCE_DIR "/tests/support/pg-server.sh"),
                              QString::fromLatin1(command), dir_.path()});
  }

  QTemporaryDir dir_;
  bool started_ = false;
};
