/*
 * Runs the read-only web view. It parses the command line, then finds the store: either a library
 * named outright, or the location that a station folder records. It opens that store, serves it on
 * the requested address and port, and runs the event loop until SIGTERM or SIGINT. A bad command
 * line exits with 2 and help exits with 0. Failing to find, open or listen prints one line to
 * stderr and exits with 1.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "core/records/DatabaseLocation.h"
#include "web/WebCommand.h"
#include "web/WebServer.h"
#include "web/WebStore.h"

namespace {

// Index 0 is written by the signal handler and index 1 is watched by the notifier; both stay -1
// until socketpair fills them.
int signal_fds[2] = {-1, -1};

// Only a write to a socket is safe in a signal handler: the event loop reads it and quits.
void OnSignal(int) {
  const char byte = 1;
  (void)!::write(signal_fds[0], &byte, 1);
}

void Print(std::FILE* stream, const QString& text) {
  // The text is converted to the locale's encoding and flushed, so each line shows at once even
  // when output goes to a pipe.
  std::fputs(text.toLocal8Bit().constData(), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  web_command::Invocation call;
  if (const QString wrong = web_command::Parse(QCoreApplication::arguments().mid(1), call);
      !wrong.isEmpty()) {
    Print(stderr, QStringLiteral("quarvel-test-web: %1\nRun 'quarvel-test-web --help' for more.\n")
                      .arg(wrong));
    return 2;
  }
  if (call.help) {
    Print(stdout, web_command::HelpText());
    return 0;
  }
  QString location = call.library;
  if (location.isEmpty()) {
    // The station is the folder given, or the one the view runs in.
    const Result<QString> read = ReadDatabaseLocation(
        StationFolder(QFileInfo(call.station_dir.isEmpty() ? QStringLiteral(".") : call.station_dir)
                          .absoluteFilePath()));
    if (!read) {
      Print(stderr, QStringLiteral("quarvel-test-web: %1\n").arg(read.Error()));
      return 1;
    }
    location = *read;
  }
  auto store = WebStore::Open(location);
  if (!store) {
    Print(stderr, QStringLiteral("quarvel-test-web: %1\n").arg(store.Error()));
    return 1;
  }
  WebServer server(**store);
  const Result<quint16> port = server.Listen(call.address, call.port);
  if (!port) {
    Print(stderr, QStringLiteral("quarvel-test-web: %1\n").arg(port.Error()));
    return 1;
  }
  // The pair is made only once listening has worked, and before any handler is installed, so a
  // signal never writes to a descriptor that is not yet open.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_fds) != 0) return 1;
  QSocketNotifier stop(signal_fds[1], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART makes system calls cut short by the signal resume rather than fail.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  Print(stdout, QStringLiteral("Serving %1\n").arg(web_command::Address(call.address, *port)));
  return app.exec();
}
