#include "web/WebCommand.h"

namespace web_command {
namespace {

// HOST:PORT, [IPv6]:PORT or :PORT (every address).
QString ParseListen(const QString& text, Invocation& call) {
  const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) return QStringLiteral("--listen %1 is not HOST:PORT.").arg(text);
  QString host = text.left(colon);
  bool number = false;
  const uint port = text.mid(colon + 1).toUInt(&number);
  if (!number || port > 65535) return QStringLiteral("--listen %1 has no port 0-65535.").arg(text);
  if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
    host = host.mid(1, host.size() - 2);
  QHostAddress address;
  if (host.isEmpty()) {
    address = QHostAddress(QHostAddress::Any);
  } else if (host == QLatin1String("localhost")) {
    address = QHostAddress(QHostAddress::LocalHost);
  } else if (!address.setAddress(host)) {
    return QStringLiteral("--listen %1: %2 is not an IP address.").arg(text, host);
  }
  call.address = address;
  call.port = static_cast<quint16>(port);
  return {};
}

}  // namespace

QString Parse(const QStringList& arguments, Invocation& call) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const auto value = [&](QString& into) {
      if (i + 1 >= arguments.size()) return QStringLiteral("%1 needs a value.").arg(argument);
      into = arguments[++i];
      if (into.isEmpty()) return QStringLiteral("%1 is given an empty value.").arg(argument);
      return QString();
    };
    QString complaint;
    if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
      call.help = true;
    } else if (argument == QLatin1String("-C") || argument == QLatin1String("--station")) {
      complaint = value(call.station_dir);
    } else if (argument == QLatin1String("--library")) {
      complaint = value(call.library);
    } else if (argument == QLatin1String("--listen")) {
      QString listen;
      complaint = value(listen);
      if (complaint.isEmpty()) complaint = ParseListen(listen, call);
    } else {
      complaint = QStringLiteral("unknown argument %1.").arg(argument);
    }
    if (!complaint.isEmpty()) return complaint;
  }
  if (!call.station_dir.isEmpty() && !call.library.isEmpty())
    return QStringLiteral("-C and --library name two stores: give one.");
  return {};
}

QString HelpText() {
  return QStringLiteral(
             "Usage: quarvel-test-web [-C DIR | --library URI] [--listen HOST:PORT]\n"
             "\n"
             "Serves a read-only view of a Quarvel Test store to any browser: the floor (each\n"
             "station's last load and its loads and failures today), the tests with their change\n"
             "history, and the loads on record, kept current as stations work.\n"
             "\n"
             "  -C DIR           the station folder whose CommandsPos.ini names the store\n"
             "                   (default: the current directory)\n"
             "  --library URI    a shared test library (postgresql://...) instead\n"
             "  --listen HOST:PORT  where to listen (default 127.0.0.1:%1, this computer only);\n"
             "                   :PORT listens on every address, for the factory network\n"
             "  -h, --help       show this help and exit\n"
             "\n"
             "It never writes to the store or the station folder and takes no lock, so it runs\n"
             "beside a running station. SIGTERM or Ctrl+C end it.\n")
      .arg(kDefaultPort);
}

QString Address(const QHostAddress& address, quint16 port) {
  QString host = address.toString();
  if (address.protocol() == QAbstractSocket::IPv6Protocol)
    host = QLatin1Char('[') + host + QLatin1Char(']');
  if (address == QHostAddress(QHostAddress::Any)) host = QStringLiteral("0.0.0.0");
  return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

}  // namespace web_command
