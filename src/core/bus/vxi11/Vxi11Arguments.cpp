/*
 * Parses a VXI-11 board's argument text into a Vxi11Target and formats that target for link names
 * and messages. ParseVxi11Target splits the text on whitespace and refuses unknown names, words
 * without '=' and repeated names. It hands each value to ReadWord, whose parser for that name
 * checks it. Only host is required. Vxi11Target's defaults, device gpib0 and port 0, stand for any
 * word left out.
 */
#include "core/bus/vxi11/Vxi11Arguments.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace {

bool IsHost(const QString& host) {
  // The whole text is 1 to 253 characters. Each dot-separated label begins and ends with a letter
  // or digit, has at most 63 characters and has hyphens only inside: "bench-1.lab" matches, "-x"
  // and "a..b" do not.
  static const QRegularExpression kLabels(
      QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                     "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
  static const QRegularExpression kAllNumeric(QStringLiteral("^[0-9.]+$"));
  // Only an IPv6 literal holds a colon, so any text with one is a host only if Qt parses it as
  // IPv6.
  if (host.contains(QLatin1Char(':'))) {
    return QHostAddress(host).protocol() == QAbstractSocket::IPv6Protocol;
  }
  if (!kLabels.match(host).hasMatch()) return false;
  // Digits and dots alone are an IPv4 address, and must be a real one.
  if (kAllNumeric.match(host).hasMatch()) {
    return QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
  }
  return true;
}

Result<QString> ParseHost(QString text) {
  // The brackets are removed only when both ends have them, so "[::1]" becomes "::1". A bracketed
  // text that is not IPv6 fails with its own message before the general check.
  if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
    text = text.mid(1, text.size() - 2);
    if (QHostAddress(text).protocol() != QAbstractSocket::IPv6Protocol) {
      return Fault(QStringLiteral("\"[%1]\" is not an IPv6 address in brackets").arg(text));
    }
  }
  if (!IsHost(text)) {
    return Fault(QStringLiteral("\"%1\" is not a host name or address").arg(text));
  }
  return text;
}

Result<QString> ParseDevice(const QString& text) {
  // A link's device name is sent as text; the station adds the address itself.
  static const QRegularExpression kName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,31}$"));
  // A letter followed by up to 31 letters, digits or underscores, so "gpib0,5" is refused for its
  // comma.
  if (!kName.match(text).hasMatch()) {
    return Fault(
        QStringLiteral(
            "\"%1\" is not a device name: write the gateway's interface (gpib0, hpib) or the "
            "LAN instrument's device (inst0), without an address")
            .arg(text));
  }
  return text;
}

Result<quint16> ParsePort(const QString& text) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  // A leading '+' is refused on its own; "0", "70000" and "abc" fail the parse or the range.
  if (!ok || value < 1 || value > 65535 || text.startsWith(QLatin1Char('+'))) {
    return Fault(QStringLiteral("\"%1\" is not a port number (1 to 65535)").arg(text));
  }
  return static_cast<quint16>(value);
}

// Reads one "name=value" word into the target.
Result<void> ReadWord(const QString& name, const QString& value, Vxi11Target& target) {
  if (name == QStringLiteral("host")) {
    ASSIGN_OR_RETURN(target.host, ParseHost(value));
  } else if (name == QStringLiteral("device")) {
    ASSIGN_OR_RETURN(target.device, ParseDevice(value));
  } else {
    // Any other name reaching this branch is "port", because the caller passes only host, device
    // and port.
    ASSIGN_OR_RETURN(target.port, ParsePort(value));
  }
  return {};
}

}  // namespace

bool Vxi11Target::IsLanInstrument() const {
  // The match ignores case, so "INST0" counts as a LAN instrument, while "gpib0" or "hpib" is a
  // gateway interface.
  return device.startsWith(QStringLiteral("inst"), Qt::CaseInsensitive);
}

QString Vxi11Target::LinkName(int address) const {
  // A gateway device gets the address appended: "gpib0" at address 5 gives "gpib0,5".
  return IsLanInstrument() ? device : QStringLiteral("%1,%2").arg(device).arg(address);
}

QString Vxi11Target::Where() const {
  QString where = QStringLiteral("%1, device %2").arg(host, device);
  // Port 0 means the portmapper is asked, so it is left out of the text.
  if (port != 0) where += QStringLiteral(", port %1").arg(port);
  return where;
}

Result<Vxi11Target> ParseVxi11Target(const QString& args) {
  // SkipEmptyParts keeps leading, trailing or repeated spaces from producing empty words.
  const QStringList words =
      args.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  const QStringList names{QStringLiteral("host"), QStringLiteral("device"), QStringLiteral("port")};
  Vxi11Target target;
  QStringList seen;
  for (const QString& word : words) {
    const qsizetype equals = word.indexOf(QLatin1Char('='));
    // The name is the text before the first '='. "device=a=b" has name "device" and value "a=b",
    // which ParseDevice then refuses.
    const QString name = equals < 0 ? word : word.left(equals);
    if (!names.contains(name)) {
      return Fault(QStringLiteral("\"vxi11\" takes host=HOST and, if needed, device=NAME and "
                                  "port=PORT, not \"%1\"")
                       .arg(word));
    }
    if (equals < 0) return Fault(QStringLiteral("\"%1\" needs a value: %1=...").arg(name));
    // A repeated name is refused rather than letting the last one win: "host=a host=b" fails.
    if (seen.contains(name)) return Fault(QStringLiteral("\"%1=\" is given twice").arg(name));
    seen << name;
    RETURN_IF_FAILED(ReadWord(name, word.mid(equals + 1), target));
  }
  // An empty text passes the loop unchanged and fails here.
  if (!seen.contains(QStringLiteral("host"))) {
    return Fault(QStringLiteral(
        "vxi11 needs host=, the name or address of the gateway or LAN instrument (for example "
        "host=192.168.1.40)"));
  }
  return target;
}
