#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

// The command line of quarvel-test-web.
namespace web_command {

inline constexpr quint16 kDefaultPort = 8417;

struct Invocation {
  QString station_dir;  // -C DIR; empty: the working directory
  QString library;      // --library URI, in place of a station's location file
  QHostAddress address = QHostAddress(QHostAddress::LocalHost);
  quint16 port = kDefaultPort;
  bool help = false;
};

// Parses the arguments (without the program name); returns the complaint of a wrong call, or
// empty.
QString Parse(const QStringList& arguments, Invocation& call);

QString HelpText();

// "http://127.0.0.1:8417/", an IPv6 address in brackets.
QString Address(const QHostAddress& address, quint16 port);

}  // namespace web_command
