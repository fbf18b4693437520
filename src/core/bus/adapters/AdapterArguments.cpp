#include "core/bus/adapters/AdapterArguments.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QStringList>

namespace {

QStringList Words(const QString& args) {
  return args.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

bool IsHostName(const QString& host) {
  static const QRegularExpression kLabels(
      QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                     "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$"));
  static const QRegularExpression kAllNumeric(QStringLiteral("^[0-9.]+$"));
  if (!kLabels.match(host).hasMatch()) return false;
  // Digits and dots alone are an IPv4 address, and must be a real one.
  if (kAllNumeric.match(host).hasMatch()) {
    return QHostAddress(host).protocol() == QAbstractSocket::IPv4Protocol;
  }
  return true;
}

Result<quint16> ParsePort(const QString& text) {
  bool ok = false;
  const uint value = text.toUInt(&ok, 10);
  if (!ok || value < 1 || value > 65535 || text.startsWith(QLatin1Char('+'))) {
    return Fault(QStringLiteral("\"%1\" is not a port number (1 to 65535)").arg(text));
  }
  return static_cast<quint16>(value);
}

// "[v6]" or "[v6]:port".
Result<NetworkAddress> ParseBracketed(const QString& word, quint16 default_port) {
  const qsizetype close = word.indexOf(QLatin1Char(']'));
  const QString inside = close < 0 ? QString() : word.mid(1, close - 1);
  if (close < 0 || QHostAddress(inside).protocol() != QAbstractSocket::IPv6Protocol) {
    return Fault(QStringLiteral("\"%1\" is not an IPv6 address in brackets (for example [fe80::1])")
                     .arg(word));
  }
  const QString rest = word.mid(close + 1);
  if (rest.isEmpty()) return NetworkAddress{inside, default_port};
  if (!rest.startsWith(QLatin1Char(':'))) {
    return Fault(QStringLiteral("\"%1\": only \":PORT\" may follow the brackets").arg(word));
  }
  ASSIGN_OR_RETURN(const quint16 port, ParsePort(rest.mid(1)));
  return NetworkAddress{inside, port};
}

}  // namespace

Result<NetworkAddress> ParseNetworkAddress(const QString& kind, const QString& args,
                                           quint16 default_port) {
  const QStringList words = Words(args);
  if (words.isEmpty()) {
    return Fault(QStringLiteral("%1 needs an address, HOST or HOST:PORT (port %2 unless given)")
                     .arg(kind)
                     .arg(default_port));
  }
  if (words.size() > 1) {
    return Fault(QStringLiteral("%1 takes one address, HOST or HOST:PORT, not \"%2\"")
                     .arg(kind, words.join(QLatin1Char(' '))));
  }
  const QString& word = words.first();
  if (word.startsWith(QLatin1Char('['))) return ParseBracketed(word, default_port);
  if (word.count(QLatin1Char(':')) > 1) {
    return Fault(
        QStringLiteral("\"%1\": an IPv6 address is written in brackets, as [%1] or [%1]:%2")
            .arg(word)
            .arg(default_port));
  }
  const qsizetype colon = word.indexOf(QLatin1Char(':'));
  const QString host = colon < 0 ? word : word.left(colon);
  if (!IsHostName(host)) {
    return Fault(QStringLiteral("\"%1\" is not a host name or address").arg(host));
  }
  if (colon < 0) return NetworkAddress{host, default_port};
  ASSIGN_OR_RETURN(const quint16 port, ParsePort(word.mid(colon + 1)));
  return NetworkAddress{host, port};
}

Result<SerialLine> ParseSerialLine(const QString& kind, const QString& args, bool takes_baud_rate,
                                   qint32 default_baud_rate) {
  const QStringList words = Words(args);
  if (words.isEmpty()) {
    return Fault(
        QStringLiteral("%1 needs the adapter's serial device, for example /dev/ttyUSB0").arg(kind));
  }
  const qsizetype most = takes_baud_rate ? 2 : 1;
  if (words.size() > most) {
    return Fault(takes_baud_rate
                     ? QStringLiteral("%1 takes the serial device and a baud rate, not \"%2\"")
                           .arg(kind, words.join(QLatin1Char(' ')))
                     : QStringLiteral("%1 takes the serial device alone, not \"%2\"")
                           .arg(kind, words.join(QLatin1Char(' '))));
  }
  if (!words.first().startsWith(QLatin1Char('/'))) {
    return Fault(QStringLiteral("\"%1\" is not a device path; write it in full, as /dev/%1")
                     .arg(words.first()));
  }
  if (words.size() < 2) return SerialLine{words.first(), default_baud_rate};
  bool ok = false;
  const int baud_rate = words[1].toInt(&ok, 10);
  if (!ok || baud_rate < 50 || baud_rate > 4000000 || words[1].startsWith(QLatin1Char('+'))) {
    return Fault(QStringLiteral("\"%1\" is not a baud rate (a whole number from 50 to 4000000, "
                                "for example 115200)")
                     .arg(words[1]));
  }
  return SerialLine{words.first(), baud_rate};
}
