// quarvel-test-bus: finds the instruments on a station's boards and talks to them from the
// command line (no display needed).
#include <QCoreApplication>
#include <cstdio>

#include "explorer/BusCommandLine.h"

namespace {

void Write(std::FILE* stream, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments().mid(1);
  QString out;
  QString err;
  const int status = bus_command_line::Run(arguments, &out, &err);
  Write(stdout, out);
  Write(stderr, err);
  return status;
}
