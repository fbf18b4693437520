#pragma once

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
  }
  ~StandIn() {
    qunsetenv("STAND_IN_GPIB_RECORD");
    qunsetenv("STAND_IN_GPIB_SCRIPT");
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
    calls.removeAll(QStringLiteral("# loaded"));
    return calls;
  }

  qsizetype Loads() const { return Record().count(QStringLiteral("# loaded")); }

 private:
  QTemporaryDir dir_;
};
