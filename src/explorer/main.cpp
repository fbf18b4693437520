// quarvel-test-bus: finds the instruments on a station's boards and talks to them, from the
// command line (no display needed) or, given no command on a display, in the Bus Explorer window.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

#include "explorer/BusCommandLine.h"
#include "explorer/ExplorerWindowStart.h"

namespace {

void Write(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// A desktop to show a window on. The offscreen and minimal platforms show nothing to anyone, so
// there a call without a command is the command line's usage error, as without a desktop.
bool OnADisplay() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.startsWith("offscreen") || platform.startsWith("minimal")) return false;
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QStringList Arguments(int argc, char* argv[]) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

}  // namespace

int main(int argc, char* argv[]) {
  const QStringList arguments = Arguments(argc, argv);
  if (const std::optional<QString> folder = bus_command_line::WindowFolder(arguments);
      folder && OnADisplay()) {
    QApplication application(argc, argv);
    return OpenBusExplorer(*folder);
  }
  // A command needs no windowing at all, which keeps its start quick.
  QCoreApplication application(argc, argv);
  QString out;
  QString err;
  const int status = bus_command_line::Run(QCoreApplication::arguments().mid(1), &out, &err);
  Write(stdout, out);
  Write(stderr, err);
  return status;
}
