#pragma once

#include <QByteArray>

// Guide files as the help tests write them.

// A guide of exactly the given size: lines of 100 bytes, then the rest without a line end.
inline QByteArray GuideOfSize(int bytes) {
  QByteArray guide;
  while (guide.size() + 100 <= bytes) guide += QByteArray(98, 'g') + "\r\n";
  guide += QByteArray(bytes - guide.size(), 'r');
  return guide;
}

// Every byte of the code page except the line ends.
inline QByteArray EveryTextByte() {
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != '\n') bytes += static_cast<char>(b);
  }
  return bytes;
}
