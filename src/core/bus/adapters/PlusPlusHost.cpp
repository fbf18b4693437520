/*
 * Builds the byte lines a host writes to a "++" adapter: escaped data lines, the address, read,
 * clear, serial-poll, version and interface-clear commands, and the setup block. It also turns a
 * serial poll's decimal answer back into a status byte. Each function returns a whole line or
 * lines ending in LF, so a caller only has to write the result.
 */
#include "core/bus/adapters/PlusPlusHost.h"

#include "core/bus/adapters/AdapterStatus.h"

namespace plus_plus {

namespace {

constexpr char kEsc = 0x1B;

bool NeedsEscape(char c) { return c == '\r' || c == '\n' || c == kEsc || c == '+'; }

}  // namespace

QByteArray Escaped(const QByteArray& bytes) {
  QByteArray escaped;
  // Room for one escape in eight bytes plus the data line's ESC and LF: 16 bytes reserve 20; more
  // escapes just grow the array.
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

QByteArray ReadLine() { return QByteArrayLiteral("++read eoi\n"); }

QByteArray ClearLine() { return QByteArrayLiteral("++clr\n"); }

QByteArray SerialPollLine(int primary_address) {
  return QByteArrayLiteral("++spoll ") + QByteArray::number(primary_address) + '\n';
}

QByteArray VersionLine() { return QByteArrayLiteral("++ver\n"); }

std::optional<int> StatusByte(const QByteArray& answer) {
  bool number = false;
  // trimmed() drops the CR or LF the answer ends with, so "72\r\n" gives 72, while "" or "abc"
  // gives nothing.
  const int value = answer.trimmed().toInt(&number);
  if (!number || value < 0 || value > 255) return std::nullopt;
  return value;
}

bool IsReadTimeOut(const GpibStatus& status) {
  const GpibStatus timed_out = adapter_status::TimedOut();
  return status.ibsta == timed_out.ibsta && status.iberr == timed_out.iberr;
}

QByteArray InterfaceClearLine() { return QByteArrayLiteral("++ifc\n"); }

QByteArray Setup(bool stop_saving) {
  QByteArray lines;
  if (stop_saving) lines += QByteArrayLiteral("++savecfg 0\n");
  lines += QByteArrayLiteral("++mode 1\n++auto 0\n++eoi 1\n++eos 3\n");
  return lines;
}

}  // namespace plus_plus
