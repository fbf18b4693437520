#pragma once

// What a test or a benchmark reads of its own process. Header-only, with Qt Core alone, so that
// the empty start's bare window can use it without linking anything of the station.

#include <time.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace process_figures {

// The processor time the whole process has used so far, every thread counted.
inline double ProcessCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The process's peak resident memory so far (VmHWM), or -1 where the system does not tell.
inline long PeakMemoryKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLong();
  }
  return -1;
}

}  // namespace process_figures
