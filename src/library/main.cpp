#include <QCoreApplication>
#include <QFile>

#include "library/LibraryCommand.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QFile in;
  QFile out;
  QFile err;
  if (!in.open(0, QIODevice::ReadOnly) || !out.open(1, QIODevice::WriteOnly) ||
      !err.open(2, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    return library_command::kFailed;
  }
  const int status = library_command::Run(QCoreApplication::arguments().mid(1), {in, out, err});
  if (!out.flush()) return library_command::kFailed;
  return status;
}
