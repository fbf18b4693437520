#include "setup/SetupCommand.h"

#include "setup/NewStation.h"

#include <QTextStream>

namespace setup_command {
namespace {

QString UsageLine() { return QStringLiteral("Usage: %1 DIR").arg(QLatin1String(kProgram)); }

int WrongCall(QTextStream& err, const QString& what) {
  err << kProgram << ": " << what << "\n"
      << UsageLine() << "\n"
      << "Run '" << kProgram << " --help' for more.\n";
  err.flush();
  return kWrongCall;
}

}  // namespace

QString HelpText() {
  return UsageLine() + QStringLiteral(
      "\n\n"
      "Makes a new Quarvel Test station in DIR (made if it does not exist yet):\n"
      "  CommandsParams.ini   station settings: interface slots 0, no GPIB card,\n"
      "                       Programmer password \"mandolin\"\n"
      "  CommandsPos.ini      names the test database, Commands.db\n"
      "  Commands.db          an empty test database (table Commands, index CmdID,\n"
      "                       and its change history, table CommandsHistory)\n"
      "  QuarvelHelp.txt      a starter operators' guide, shown and edited by Help\n"
      "  QuarvelTest.project  the program's description, shown by About\n"
      "\n"
      "A directory that already holds any of these files is refused and left unchanged.\n"
      "Start the station in the new directory: cd DIR && quarvel-test\n"
      "\n"
      "Options:\n"
      "  -h, --help   show this help and exit\n");
}

int Run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  QStringList directories;
  bool options_ended = false;
  for (const QString& argument : arguments) {
    if (!options_ended && argument == QLatin1String("--")) {
      options_ended = true;
    } else if (!options_ended && (argument == QLatin1String("--help") ||
                                  argument == QLatin1String("-h"))) {
      out << HelpText();
      out.flush();
      return kDone;
    } else if (!options_ended && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      return WrongCall(err, QStringLiteral("unknown option %1.").arg(argument));
    } else {
      directories << argument;
    }
  }
  if (directories.isEmpty()) return WrongCall(err, QStringLiteral("no station directory given."));
  if (directories.size() > 1) {
    return WrongCall(err, QStringLiteral("give one station directory, not %1 (%2).")
                              .arg(directories.size())
                              .arg(directories.join(QStringLiteral(", "))));
  }
  if (directories.first().isEmpty()) {
    return WrongCall(err, QStringLiteral("the station directory is an empty name."));
  }

  NewStation station(directories.first());
  const QString error = station.Make();
  if (!error.isEmpty()) {
    err << kProgram << ": " << error << "\n";
    err.flush();
    return kFailed;
  }
  out << "Made a new station in " << station.AbsoluteDir() << ": "
      << NewStation::FileNames().join(QStringLiteral(", ")) << ".\n"
      << "Start it there: cd '" << station.AbsoluteDir() << "' && quarvel-test\n"
      << "The Programmer password is \"" << NewStation::kInitialPassword
      << "\"; change it in Programmer mode with Change Password.\n";
  out.flush();
  return kDone;
}

}  // namespace setup_command
