#pragma once

#include <dlfcn.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// The stand-in libgpib.so.0's record and script files, in a temporary folder, named to it through
// its environment variables while this lives.
class StandIn {
 public:
  StandIn() {
    qputenv("STAND_IN_GPIB_RECORD", QFile::encodeName(dir_.filePath("record")));
    qputenv("STAND_IN_GPIB_SCRIPT", QFile::encodeName(dir_.filePath("script")));
    // The library stays loaded for the process: a test before this one may have closed boards.
    if (auto reset = Control<void (*)()>("StandInReset")) reset();
  }
  ~StandIn() {
    BlockCalls(0);
    qunsetenv("STAND_IN_GPIB_RECORD");
    qunsetenv("STAND_IN_GPIB_SCRIPT");
  }

  // Every later call waits this long before it answers; 0 ends a wait in progress. Needs the
  // library loaded (by a driver's first call, or by this).
  static void BlockCalls(int milliseconds) {
    if (auto block = Control<void (*)(int)>("StandInBlockCalls")) block(milliseconds);
  }
  static bool Load() {
    return dlopen("libgpib.so.0", RTLD_NOW | RTLD_LOCAL) !=
           nullptr;  // stays loaded, as the station's
  }

  // Statuses for the calls in order: "ok" or "<ibsta> <iberr> <ibcnt>".
  void Script(const QStringList& lines) const {
    QFile file(dir_.filePath("script"));
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the stand-in's script");
    file.write(lines.join('\n').toLatin1() + '\n');
  }

  // Every line of the record: the calls, and "# loaded" for each fresh load of the library.
  QStringList Record() const {
    QFile file(dir_.filePath("record"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
  }

  QStringList Calls() const {
    QStringList calls = Record();
    calls.removeIf([](const QString& line) { return line.startsWith('#'); });
    return calls;
  }

  bool Blocking() const { return Record().contains(QStringLiteral("# blocking")); }

  qsizetype Loads() const { return Record().count(QStringLiteral("# loaded")); }

 private:
  // A control function of the stand-in, when the process has it loaded.
  template <typename Function>
  static Function Control(const char* name) {
    void* handle = dlopen("libgpib.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto function = reinterpret_cast<Function>(dlsym(handle, name));
    dlclose(handle);
    return function;
  }

  QTemporaryDir dir_;
};
