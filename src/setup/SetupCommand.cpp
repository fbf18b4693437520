#include "setup/SetupCommand.h"

#include <QTextStream>
#include <utility>

#include "core/records/database/PgConnection.h"
#include "setup/LibrarySetup.h"
#include "setup/NewStation.h"

namespace setup_command {
namespace {

QString UsageLine() {
  return QStringLiteral(
             "Usage: %1 DIR\n"
             "       %1 --library URI [--copy-tests FROM] [--as ROLE] DIR\n"
             "       %1 --copy-tests FROM [--as ROLE] DIR\n"
             "       %1 --library URI --reader NAME [--as ROLE]")
      .arg(QLatin1String(kProgram));
}

// What the command line asks for.
struct Call {
  QString dir;
  QString library;    // --library: the station's tests are in this shared library
  QString copy_from;  // --copy-tests: a station folder (or its SQLite file) whose tests to copy
  QString role;       // --as: the role the setup works as on the library
  QString reader;     // --reader: a role to make that may only read the library
};

int Fail(QTextStream& err, const QString& error) {
  err << kProgram << ": " << error << "\n";
  err.flush();
  return kFailed;
}

// --copy-tests: the tests of FROM into the library that DIR's location names.
int CopyTests(const Call& call, QTextStream& out, QTextStream& err) {
  const Result<QString> source = library_setup::StationLocation(call.copy_from);
  if (!source) return Fail(err, source.Error());
  const QString& from = *source;
  if (IsLibraryLocation(from)) {
    return Fail(err, QStringLiteral("%1 names a test library, not a SQLite file to copy from.")
                         .arg(call.copy_from));
  }
  const Result<QString> target =
      call.library.isEmpty() ? library_setup::StationLocation(call.dir) : call.library;
  if (!target) return Fail(err, target.Error());
  const QString& into = *target;
  if (!IsLibraryLocation(into)) {
    return Fail(err, QStringLiteral("The station in %1 keeps its tests in a SQLite file (%2), not "
                                    "in a test library: make it with --library first.")
                         .arg(call.dir, into));
  }
  const Result<int> copied = library_setup::CopyTests(from, into, call.role);
  if (!copied) return Fail(err, copied.Error());
  out << "Copied " << *copied << " tests from " << from << " into the test library.\n";
  out.flush();
  return kDone;
}

int WrongCall(QTextStream& err, const QString& what);

// --reader: a role for the web view, which may read the library and nothing else.
int MakeReader(const Call& call, const QStringList& directories, QTextStream& out,
               QTextStream& err) {
  if (call.library.isEmpty() || !IsLibraryLocation(call.library)) {
    return WrongCall(err, QStringLiteral("--reader needs --library with a postgresql:// address."));
  }
  if (!directories.isEmpty() || !call.copy_from.isEmpty()) {
    return WrongCall(err, QStringLiteral("--reader makes a role only: no station directory, no "
                                         "--copy-tests."));
  }
  if (const Result<QStringList> prepared = library_setup::Prepare(call.library, call.role);
      !prepared) {
    return Fail(err, prepared.Error());
  }
  if (const Result<void> made = library_setup::MakeReader(call.library, call.role, call.reader);
      !made) {
    return Fail(err, made.Error());
  }
  out << "The role " << call.reader
      << " may now read the test library (tests, changes, loads) and change nothing.\n"
      << "Give it a password in the server (ALTER ROLE ... PASSWORD) or a pg_hba.conf entry.\n";
  out.flush();
  return kDone;
}

int WrongCall(QTextStream& err, const QString& what) {
  err << kProgram << ": " << what << "\n"
      << UsageLine() << "\n"
      << "Run '" << kProgram << " --help' for more.\n";
  err.flush();
  return kWrongCall;
}

}  // namespace

QString HelpText() {
  return UsageLine() +
         QStringLiteral(
             "\n\n"
             "Makes a new Quarvel Test station in DIR (made if it does not exist yet):\n"
             "  CommandsParams.ini   station settings: interface slots 0, \"Card Installed\"\n"
             "                       ticked, Programmer password \"mandolin\"\n"
             "  CommandsPos.ini      names the test database, Commands.db\n"
             "  GpibBoards.ini       the board table: boards 0 to 2 simulated, with\n"
             "                       instruments where the slots send, so a first Load Test\n"
             "                       needs no hardware\n"
             "  Commands.db          an empty test database (table Commands, index CmdID,\n"
             "                       and its change history, table CommandsHistory)\n"
             "  QuarvelHelp.txt      a starter operators' guide, shown and edited by Help\n"
             "  QuarvelTest.project  the program's description, shown by About\n"
             "\n"
             "A directory that already holds any of these files is refused and left unchanged.\n"
             "Start the station in the new directory: cd DIR && quarvel-test\n"
             "\n"
             "Options:\n"
             "  --library URI      the station keeps its tests in the shared test library at URI\n"
             "                     (postgresql://USER@HOST/DATABASE?sslmode=verify-full): no\n"
             "                     Commands.db; the library gets table \"Commands\", its key, "
             "index,\n"
             "                     change trigger and change history (table \"CommandsHistory\")\n"
             "                     if it lacks them (again changes nothing). A library that has\n"
             "                     them all is only checked, so the station's own role (without\n"
             "                     --as) is enough there; the closing lines name any GRANT the\n"
             "                     station's role still needs\n"
             "  --copy-tests FROM  copy the tests of the station folder (or SQLite file) FROM "
             "into\n"
             "                     the library of DIR, in their order, all or none; with "
             "--library,\n"
             "                     after making the station\n"
             "  --reader NAME      with --library and no DIR: make the role NAME, which may only "
             "read\n"
             "                     the library (for quarvel-test-web)\n"
             "  --as ROLE          work on the library as ROLE (one allowed to create tables) "
             "instead\n"
             "                     of the station's own role\n"
             "  -h, --help         show this help and exit\n"
             "\n"
             "A password never goes into the address: libpq reads it from ~/.pgpass, the file\n"
             "PGPASSFILE names, or a connection service file.\n");
}

int Run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
  QStringList directories;
  Call call;
  bool options_ended = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    QString* value_of = nullptr;
    if (!options_ended) {
      if (argument == QLatin1String("--library")) value_of = &call.library;
      if (argument == QLatin1String("--copy-tests")) value_of = &call.copy_from;
      if (argument == QLatin1String("--as")) value_of = &call.role;
      if (argument == QLatin1String("--reader")) value_of = &call.reader;
    }
    if (value_of != nullptr) {
      if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
        return WrongCall(err, QStringLiteral("%1 needs a value.").arg(argument));
      }
      *value_of = arguments[++i];
    } else if (!options_ended && argument == QLatin1String("--")) {
      options_ended = true;
    } else if (!options_ended &&
               (argument == QLatin1String("--help") || argument == QLatin1String("-h"))) {
      out << HelpText();
      out.flush();
      return kDone;
    } else if (!options_ended && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      return WrongCall(err, QStringLiteral("unknown option %1.").arg(argument));
    } else {
      directories << argument;
    }
  }
  if (!call.reader.isEmpty()) return MakeReader(call, directories, out, err);
  if (directories.isEmpty()) return WrongCall(err, QStringLiteral("no station directory given."));
  if (directories.size() > 1) {
    return WrongCall(err, QStringLiteral("give one station directory, not %1 (%2).")
                              .arg(directories.size())
                              .arg(directories.join(QStringLiteral(", "))));
  }
  if (directories.first().isEmpty()) {
    return WrongCall(err, QStringLiteral("the station directory is an empty name."));
  }
  call.dir = directories.first();
  if (!call.library.isEmpty() && !IsLibraryLocation(call.library)) {
    return WrongCall(err, QStringLiteral("--library needs a postgresql:// or postgres:// address, "
                                         "not %1.")
                              .arg(call.library));
  }
  if (!call.role.isEmpty() && call.library.isEmpty() && call.copy_from.isEmpty()) {
    return WrongCall(err, QStringLiteral("--as is for the work on a test library "
                                         "(--library or --copy-tests)."));
  }
  // Copying into an existing library station makes nothing new.
  if (!call.copy_from.isEmpty() && call.library.isEmpty()) return CopyTests(call, out, err);

  QStringList missing_grants;
  NewStation station =
      call.library.isEmpty() ? NewStation(call.dir) : NewStation(call.dir, call.library);
  if (!call.library.isEmpty()) {
    // The folder is checked first, so that a refused folder leaves the library untouched too.
    if (const QStringList existing = station.ExistingFiles(); !existing.isEmpty()) {
      return Fail(err, QStringLiteral("%1 already holds %2; nothing was changed there. Choose a "
                                      "new or empty directory.")
                           .arg(station.AbsoluteDir(), existing.join(QStringLiteral(", "))));
    }
    Result<QStringList> prepared = library_setup::Prepare(call.library, call.role);
    if (!prepared) return Fail(err, prepared.Error());
    missing_grants = std::move(prepared).Value();
  }
  if (const Result<void> made = station.Make(); !made) return Fail(err, made.Error());
  out << "Made a new station in " << station.AbsoluteDir() << ": "
      << station.StationFiles().join(QStringLiteral(", ")) << ".\n";
  if (!call.library.isEmpty()) out << "Its tests are in the test library " << call.library << ".\n";
  if (!missing_grants.isEmpty()) {
    out << "The station's role still lacks rights on the library; until the library's owner "
           "gives them on the server (as in psql), the station cannot use it:\n";
    for (const QString& grant : missing_grants) out << "  " << grant << "\n";
  }
  if (!call.copy_from.isEmpty()) {
    out.flush();
    if (const int status = CopyTests(call, out, err); status != kDone) return status;
  }
  out << "Start it there: cd '" << station.AbsoluteDir() << "' && quarvel-test\n"
      << "The Programmer password is \"" << NewStation::kInitialPassword
      << "\"; change it in Programmer mode with Change Password.\n";
  out.flush();
  return kDone;
}

}  // namespace setup_command
