#include "core/bus/adapters/PlusPlusHost.h"

namespace plus_plus {

namespace {

constexpr char kEsc = 0x1B;

bool NeedsEscape(char c) { return c == '\r' || c == '\n' || c == kEsc || c == '+'; }

}  // namespace

QByteArray Escaped(const QByteArray& bytes) {
  QByteArray escaped;
  escaped.reserve(bytes.size() + bytes.size() / 8 + 2);
  for (const char c : bytes) {
    if (NeedsEscape(c)) escaped.append(kEsc);
    escaped.append(c);
  }
  return escaped;
}

QByteArray DataLine(const QByteArray& bytes) {
  QByteArray line = Escaped(bytes);
  line.append(kEsc).append('\n');  // the newline for the bus, sent with EOI
  line.append('\n');               // ends the line for the adapter
  return line;
}

QByteArray AddressLine(int primary_address) {
  return QByteArrayLiteral("++addr ") + QByteArray::number(primary_address) + '\n';
}

QByteArray InterfaceClearLine() { return QByteArrayLiteral("++ifc\n"); }

QByteArray Setup(bool stop_saving) {
  QByteArray lines;
  if (stop_saving) lines += QByteArrayLiteral("++savecfg 0\n");
  lines += QByteArrayLiteral("++mode 1\n++auto 0\n++eoi 1\n++eos 3\n");
  return lines;
}

}  // namespace plus_plus
