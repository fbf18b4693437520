#include "library/LibraryCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <optional>

#include "core/records/DatabaseLocation.h"
#include "core/records/engine/StoreEngine.h"
#include "core/records/exchange/Csv.h"
#include "core/records/exchange/LibraryCsv.h"
#include "core/records/exchange/TableExchange.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"
#include "core/text/TextFile.h"

namespace library_command {
namespace {

// How many tests a --replace question names before it only counts the rest.
constexpr int kNamedDeletions = 20;

enum class Command { None, Export, Import, History, Loads };

struct Invocation {
  Command command = Command::None;
  QStringList operands;
  QString station_dir;
  bool help = false;
  bool dry_run = false;
  bool replace = false;
  bool yes = false;
  bool csv = false;
  QString since;    // loads: as LoadedAt is compared with
  QString station;  // loads: text in the host or the station folder
};

// The station is the folder given, or the one the tool runs in.
StationFolder StationOf(const Invocation& call) {
  return StationFolder(
      QFileInfo(call.station_dir.isEmpty() ? QStringLiteral(".") : call.station_dir)
          .absoluteFilePath());
}

void Write(QIODevice& device, const QString& text) { device.write(text.toUtf8()); }

void Complain(const Streams& streams, const QString& text) {
  Write(streams.err, QStringLiteral("%1: %2\n").arg(QLatin1String(kProgram), text));
}

QString UsageLines() {
  return QStringLiteral(
      "Usage: quarvel-test-library [--station DIR] export FILE|-\n"
      "       quarvel-test-library [--station DIR] import [--dry-run] [--replace [--yes]] FILE|-\n"
      "       quarvel-test-library [--station DIR] history [--csv] [ID]\n"
      "       quarvel-test-library [--station DIR] loads [--since DATE] [--station TEXT] "
      "[--csv]\n");
}

int WrongCall(const Streams& streams, const QString& what) {
  Complain(streams, what);
  Write(streams.err,
        UsageLines() + QStringLiteral("Run 'quarvel-test-library --help' for more.\n"));
  return kWrongCall;
}

// Parses the arguments; returns the complaint of a wrong call, or empty.
QString Parse(const QStringList& arguments, Invocation& call) {
  bool options_ended = false;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const bool option =
        !options_ended && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-");
    if (!option) {
      if (call.command == Command::None) {
        if (argument == QLatin1String("export")) {
          call.command = Command::Export;
        } else if (argument == QLatin1String("import")) {
          call.command = Command::Import;
        } else if (argument == QLatin1String("history")) {
          call.command = Command::History;
        } else if (argument == QLatin1String("loads")) {
          call.command = Command::Loads;
        } else {
          return QStringLiteral("unknown command %1.").arg(argument);
        }
      } else {
        call.operands << argument;
      }
    } else if (argument == QLatin1String("--")) {
      options_ended = true;
    } else if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
      call.help = true;
    } else if (call.command == Command::Loads && (argument == QLatin1String("--station") ||
                                                  argument == QLatin1String("--station-text"))) {
      // After loads, --station picks loads by their station, as the table names it.
      if (i + 1 >= arguments.size()) return QStringLiteral("%1 needs a text.").arg(argument);
      call.station = arguments[++i];
    } else if (argument == QLatin1String("--since")) {
      if (i + 1 >= arguments.size()) return QStringLiteral("--since needs a date.");
      const QString& since = arguments[++i];
      call.since = load_records::SinceText(since);
      if (call.since.isEmpty()) {
        return QStringLiteral(
                   "--since %1 is not a date (YYYY-MM-DD) or a date and time "
                   "(YYYY-MM-DDTHH:MM:SS, UTC unless it ends in Z or an offset).")
            .arg(since);
      }
    } else if (argument == QLatin1String("--station")) {
      if (i + 1 >= arguments.size()) return QStringLiteral("--station needs a directory.");
      call.station_dir = arguments[++i];
      if (call.station_dir.isEmpty()) return QStringLiteral("--station names an empty directory.");
    } else if (argument.startsWith(QLatin1String("--station="))) {
      call.station_dir = argument.mid(10);
      if (call.station_dir.isEmpty()) return QStringLiteral("--station names an empty directory.");
    } else if (argument == QLatin1String("--dry-run")) {
      call.dry_run = true;
    } else if (argument == QLatin1String("--replace")) {
      call.replace = true;
    } else if (argument == QLatin1String("--yes") || argument == QLatin1String("-y")) {
      call.yes = true;
    } else if (argument == QLatin1String("--csv")) {
      call.csv = true;
    } else {
      return QStringLiteral("unknown option %1.").arg(argument);
    }
  }
  if (call.help) return {};
  if (call.command == Command::None) return QStringLiteral("no command given.");
  const bool import = call.command == Command::Import;
  if (!import && (call.dry_run || call.replace || call.yes)) {
    return QStringLiteral("--dry-run, --replace and --yes belong to import.");
  }
  const bool loads = call.command == Command::Loads;
  if (call.command != Command::History && !loads && call.csv) {
    return QStringLiteral("--csv belongs to history and loads.");
  }
  if (!loads && !call.since.isEmpty()) return QStringLiteral("--since belongs to loads.");
  if (loads) {
    if (!call.operands.isEmpty()) return QStringLiteral("loads takes no operand.");
    return {};
  }
  if (call.yes && !call.replace)
    return QStringLiteral("--yes answers --replace, which is not given.");
  if (call.command == Command::History) {
    if (call.operands.size() > 1) return QStringLiteral("history takes at most one test ID.");
    return {};
  }
  const QString name = import ? QStringLiteral("import") : QStringLiteral("export");
  if (call.operands.isEmpty())
    return QStringLiteral("%1 needs a file, or - for standard %2.")
        .arg(name, import ? QStringLiteral("input") : QStringLiteral("output"));
  if (call.operands.size() > 1) {
    return QStringLiteral("%1 takes one file, not %2 (%3).")
        .arg(name)
        .arg(call.operands.size())
        .arg(call.operands.join(QStringLiteral(", ")));
  }
  if (call.operands.front().isEmpty()) return QStringLiteral("the file is an empty name.");
  if (import && call.replace && !call.yes && !call.dry_run &&
      call.operands.front() == QLatin1String("-")) {
    return QStringLiteral(
        "import --replace from standard input needs --yes: the confirmation would "
        "be read from standard input too.");
  }
  return {};
}

Result<std::unique_ptr<TableExchange>> OpenLibrary(const Invocation& call) {
  ASSIGN_OR_RETURN(const QString location, ReadDatabaseLocation(StationOf(call)));
  ASSIGN_OR_RETURN(const auto engine, OpenStoreEngine(location));
  return engine->OpenLibrary();
}

Result<int> Export(const Invocation& call, const Streams& streams) {
  ASSIGN_OR_RETURN(const auto library, OpenLibrary(call));
  ASSIGN_OR_RETURN(const QList<StoredTest> tests, library->ReadAll());
  QByteArray bytes = library_csv::Header();
  bytes.reserve(tests.size() * 96);
  for (const StoredTest& test : tests) bytes += library_csv::Row(test.record);
  const QString& file = call.operands.front();
  if (file == QLatin1String("-")) {
    if (streams.out.write(bytes) != bytes.size()) {
      Complain(streams, QStringLiteral("standard output could not be written: %1.")
                            .arg(streams.out.errorString()));
      return kFailed;
    }
    return kDone;
  }
  if (const Result<void> written = WriteWholeFile(file, bytes); !written) {
    Complain(streams, written.Error());
    return kFailed;
  }
  Write(streams.out,
        QStringLiteral("%1 tests exported to %2.\n").arg(tests.size()).arg(FullPath(file)));
  return kDone;
}

QString DeletionQuestion(const ImportPlan& plan, const QString& file_name) {
  QStringList ids;
  for (qsizetype i = 0; i < plan.deleted.size() && i < kNamedDeletions; ++i) {
    ids << QStringLiteral("\"%1\"").arg(plan.deleted[i].record.CmdID);
  }
  QString named = ids.join(QStringLiteral(", "));
  if (plan.deleted.size() > kNamedDeletions) {
    named += QStringLiteral(" and %1 more").arg(plan.deleted.size() - kNamedDeletions);
  }
  const qsizetype count = plan.deleted.size();
  return count == 1 ? QStringLiteral(
                          "1 test is not in %1 and will be deleted: %2.\nDelete this test? "
                          "[y/N] ")
                          .arg(file_name, named)
                    : QStringLiteral(
                          "%1 tests are not in %2 and will be deleted: %3.\nDelete these %1 "
                          "tests? [y/N] ")
                          .arg(count)
                          .arg(file_name, named);
}

bool Confirmed(const Streams& streams) {
  const QString answer = QString::fromUtf8(streams.in.readLine()).trimmed().toLower();
  return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

Result<int> Import(const Invocation& call, const Streams& streams) {
  const QString& file = call.operands.front();
  const bool from_input = file == QLatin1String("-");
  const QString file_name = from_input ? QStringLiteral("standard input") : FullPath(file);
  // A library of a million tests is about 100 MB of CSV. An import holds its file, the tests read
  // from it (two bytes a character) and the plan it makes, about seven times the file's size at
  // its peak: the limit keeps that within an ordinary machine's memory (about 1.7 GB), and keeps
  // a link to /dev/zero or a wrong file from taking all of it.
  constexpr qint64 kImportMaxBytes = qint64{256} << 20;
  QByteArray bytes;
  if (from_input) {
    for (QByteArray chunk; bytes.size() <= kImportMaxBytes; bytes += chunk) {
      chunk = streams.in.read(qint64{1} << 20);
      if (chunk.isEmpty()) break;
    }
    if (bytes.size() > kImportMaxBytes) {
      Complain(streams, QStringLiteral("standard input holds more than %1 bytes, more than an "
                                       "import takes: nothing was imported.")
                            .arg(kImportMaxBytes));
      return kFailed;
    }
  } else {
    Result<QByteArray> read = ReadWholeFile(file, kImportMaxBytes);
    if (!read) {
      Complain(streams, read.Error());
      return kFailed;
    }
    bytes = std::move(read).Value();
  }
  const library_csv::ReadResult read = library_csv::Read(bytes);
  // The tests read hold what is needed of the file from here on.
  bytes = QByteArray();
  for (const QString& warning : read.warnings) {
    Complain(streams, QStringLiteral("warning: %1: %2").arg(file_name, warning));
  }
  if (!read.ok()) {
    for (const QString& problem : read.problems) {
      Complain(streams, QStringLiteral("%1: %2").arg(file_name, problem));
    }
    Complain(streams, QStringLiteral("nothing was imported."));
    return kFailed;
  }
  ASSIGN_OR_RETURN(const std::unique_ptr<TableExchange> library, OpenLibrary(call));
  // A plan made ahead of the import's own, to show or to ask about; the import plans anew inside
  // its transaction.
  QList<StoredTest> confirmed_deletions;
  if (call.dry_run || (call.replace && !call.yes)) {
    ASSIGN_OR_RETURN(const QList<StoredTest> stored, library->ReadAll());
    const ImportPlan plan = PlanImport(stored, read.tests, call.replace);
    if (call.dry_run) {
      Write(streams.out, plan.Summary() + QLatin1Char('\n'));
      Write(streams.err, QStringLiteral("Dry run: nothing was written.\n"));
      return kDone;
    }
    if (!plan.deleted.isEmpty()) {
      Write(streams.err, DeletionQuestion(plan, file_name));
      if (!Confirmed(streams)) {
        Complain(streams, QStringLiteral("not confirmed: nothing was imported."));
        return kFailed;
      }
    }
    confirmed_deletions = plan.deleted;
  }
  const QString via = from_input ? QStringLiteral("import from standard input")
                                 : QStringLiteral("import of %1").arg(file_name);
  ASSIGN_OR_RETURN(const ImportPlan done,
                   library->Import(read.tests, call.replace, via,
                                   call.yes ? std::nullopt : std::optional(confirmed_deletions)));
  Write(streams.out, done.Summary() + QLatin1Char('\n'));
  return kDone;
}

// A value in a history line: quoted, with line breaks, tabs, quotes and backslashes escaped so
// that every change stays on lines of its own.
QString Shown(const QString& value) {
  QString shown;
  shown.reserve(value.size() + 2);
  shown += QLatin1Char('"');
  for (const QChar c : value) {
    switch (c.unicode()) {
      case '\r':
        shown += QStringLiteral("\\r");
        break;
      case '\n':
        shown += QStringLiteral("\\n");
        break;
      case '\t':
        shown += QStringLiteral("\\t");
        break;
      case '"':
        shown += QStringLiteral("\\\"");
        break;
      case '\\':
        shown += QStringLiteral("\\\\");
        break;
      default:
        shown += c;
    }
  }
  shown += QLatin1Char('"');
  return shown;
}

QString HistoryText(const QList<change_history::Entry>& entries) {
  QString text;
  for (const change_history::Entry& entry : entries) {
    const QString when = QString(entry.changed_at)
                             .replace(QLatin1Char('T'), QLatin1Char(' '))
                             .replace(QLatin1Char('Z'), QStringLiteral(" UTC"));
    text += QStringLiteral("%1  %2 (%3)  %4").arg(when, entry.host, entry.user_name, entry.action);
    if (entry.action != QLatin1String(change_history::kImport))
      text += QStringLiteral("  ") + Shown(entry.cmd_id);
    text += QStringLiteral("  via %1\n").arg(entry.via);
    const CommandRecord before = entry.old_values.value_or(CommandRecord{});
    const CommandRecord after = entry.new_values.value_or(CommandRecord{});
    for (int i = 0; i < 4; ++i) {
      const QString field = QLatin1String(kCommandRecordFields[i]);
      if (entry.action == QLatin1String(change_history::kChange)) {
        if (!entry.changed_fields.contains(field)) continue;
        text += QStringLiteral("    %1: %2 -> %3\n")
                    .arg(field, Shown(change_history::Field(before, i)),
                         Shown(change_history::Field(after, i)));
      } else if (entry.action == QLatin1String(change_history::kAdd)) {
        if (i > 0)
          text += QStringLiteral("    %1: %2\n").arg(field, Shown(change_history::Field(after, i)));
      } else if (entry.action == QLatin1String(change_history::kDelete)) {
        if (i > 0)
          text +=
              QStringLiteral("    %1: %2\n").arg(field, Shown(change_history::Field(before, i)));
      }
    }
    if (!entry.note.isEmpty()) text += QStringLiteral("    %1\n").arg(entry.note);
  }
  return text;
}

QByteArray HistoryCsv(const QList<change_history::Entry>& entries) {
  QStringList header = {QStringLiteral("ChangeID"), QStringLiteral("ChangedAt"),
                        QStringLiteral("Host"),     QStringLiteral("UserName"),
                        QStringLiteral("Action"),   QStringLiteral("Via"),
                        QStringLiteral("CmdID"),    QStringLiteral("ChangedFields")};
  for (const char* prefix : {"Old", "New"}) {
    for (const char* field : kCommandRecordFields)
      header << QLatin1String(prefix) + QLatin1String(field);
  }
  header << QStringLiteral("Note");
  QByteArray bytes = csv::Record(header);
  for (const change_history::Entry& entry : entries) {
    QStringList row = {QString::number(entry.change_id),
                       entry.changed_at,
                       entry.host,
                       entry.user_name,
                       entry.action,
                       entry.via,
                       entry.cmd_id,
                       entry.changed_fields.join(QLatin1Char(','))};
    for (const auto* values : {&entry.old_values, &entry.new_values}) {
      for (int i = 0; i < 4; ++i) row << (*values ? change_history::Field(**values, i) : QString());
    }
    row << entry.note;
    bytes += csv::Record(row);
  }
  return bytes;
}

Result<int> History(const Invocation& call, const Streams& streams) {
  std::optional<QString> id;
  if (!call.operands.isEmpty()) id = call.operands.front();
  ASSIGN_OR_RETURN(const auto library, OpenLibrary(call));
  ASSIGN_OR_RETURN(const auto entries, library->History(id));
  if (entries.isEmpty() && !call.csv) {
    // An empty answer would look like a tool that did nothing.
    const QString none = id ? QStringLiteral("No changes recorded for %1.\n").arg(*id)
                            : QStringLiteral("No changes recorded.\n");
    streams.out.write(none.toUtf8());
    return kDone;
  }
  streams.out.write(call.csv ? HistoryCsv(entries) : HistoryText(entries).toUtf8());
  return kDone;
}

QString LoadsText(const QList<load_records::LoadRecord>& records) {
  QString text;
  for (const load_records::LoadRecord& load : records) {
    const QString when = QString(load.loaded_at)
                             .replace(QLatin1Char('T'), QLatin1Char(' '))
                             .replace(QLatin1Char('Z'), QStringLiteral(" UTC"));
    text +=
        QStringLiteral("%1  %2:%3  %4 (%5)  %6  slot %7 board %8 address %9  %10  %11  %12 ms\n")
            .arg(when, load.host, load.station_folder, load.user_name, load.access_mode,
                 Shown(load.cmd_id),
                 load.slot == 0 ? QStringLiteral("-") : QString::number(load.slot),
                 Shown(load.board), Shown(load.address))
            .arg(load.card_installed ? QStringLiteral("card installed") : QStringLiteral("no card"),
                 load.outcome)
            .arg(static_cast<double>(load.micros) / 1000.0, 0, 'f', 1);
    if (load.reports.isEmpty()) continue;
    for (const QString& report : load.reports.split(QStringLiteral("\r\n")))
      text += QStringLiteral("    %1\n").arg(Shown(report));
  }
  return text;
}

Result<int> Loads(const Invocation& call, const Streams& streams) {
  ASSIGN_OR_RETURN(const QString location, ReadDatabaseLocation(StationOf(call)));
  ASSIGN_OR_RETURN(const auto engine, OpenStoreEngine(location));
  load_records::Query query;
  query.since = call.since;
  query.station = call.station;
  ASSIGN_OR_RETURN(const auto records, engine->ReadLoads(query));
  if (!call.csv) {
    streams.out.write(LoadsText(records).toUtf8());
    return kDone;
  }
  QStringList header;
  for (const char* column : load_records::kColumns) header << QLatin1String(column);
  QByteArray bytes = csv::Record(header);
  for (const load_records::LoadRecord& load : records)
    bytes += csv::Record(load_records::Fields(load));
  streams.out.write(bytes);
  return kDone;
}

}  // namespace

QString HelpText() {
  return UsageLines() +
         QStringLiteral(
             "\n"
             "Exports, imports and shows the change history of the tests of a Quarvel Test "
             "station,\n"
             "without the station window. It works on the station in the current directory, or in "
             "DIR,\n"
             "through the test database that line 1 of the station's CommandsPos.ini names: its\n"
             "SQLite file, or the shared test library (postgresql://...) the station uses.\n"
             "\n"
             "Commands:\n"
             "  export FILE|-   writes every test, in stored order, as CSV to FILE (- for "
             "standard\n"
             "                  output): RFC 4180, UTF-8, CR LF line ends, the header\n"
             "                  CmdID,CommandDetail0,CommandDetail1,Instructions; a field without "
             "a\n"
             "                  value is empty. Every other field is written exactly as it is "
             "stored.\n"
             "  import FILE|-   reads tests in the same form. Every row is checked before anything "
             "is\n"
             "                  written: the header, the number of fields, the ID (not empty, at "
             "most 50\n"
             "                  characters, once in the file) and that each field can be held by\n"
             "                  Windows-1252. A problem names its row (the header is row 1) and "
             "field,\n"
             "                  and nothing is written. Command lines over 100 characters and\n"
             "                  instructions over 200 are taken, with a warning. Then, in one\n"
             "                  transaction, new IDs are added after the existing tests in file "
             "order,\n"
             "                  tests whose fields differ are changed, the rest are left alone; "
             "it\n"
             "                  prints \"N added, M changed, K unchanged\".\n"
             "  history [ID]    the recorded changes, newest first: time (UTC), station (host and "
             "user),\n"
             "                  what was done (add, change, delete, import), the test ID and the "
             "fields\n"
             "                  with their old and new values; with ID only the changes of that "
             "test.\n"
             "  loads           every Load Test on record (table LoadRecords), oldest first: time "
             "(UTC),\n"
             "                  host and station folder, user and access mode, test ID, slot, "
             "board,\n"
             "                  address, whether the card was installed, outcome (sent, failed, "
             "not\n"
             "                  sent), duration and the reports shown.\n"
             "\n"
             "Options:\n"
             "  --station DIR   the station directory (default: the current directory)\n"
             "  --dry-run       import: check and count, write nothing\n"
             "  --replace       import: also delete the tests the file does not hold, after "
             "showing\n"
             "                  how many and asking; prints \", D deleted\" too\n"
             "  -y, --yes       import --replace: delete without asking (needed with -)\n"
             "  --csv           history: the changes as CSV, one row each, every value exact\n"
             "  --since DATE    loads: only those at or after DATE (YYYY-MM-DD, UTC) or a date "
             "and\n"
             "                  time (YYYY-MM-DDTHH:MM:SS, UTC unless it ends in Z or an offset)\n"
             "  --station TEXT  after loads: only the loads of stations whose host or folder "
             "holds TEXT\n"
             "  --csv           loads: as CSV (RFC 4180, UTF-8), the header the table's column "
             "names\n"
             "  -h, --help      show this help and exit\n"
             "\n"
             "Every add, change and delete made by the station window or by an import is recorded "
             "in\n"
             "the test database's table CommandsHistory, in the same transaction as the change "
             "itself.\n"
             "The history cannot be changed or deleted.\n"
             "\n"
             "Exit status: 0 success, 1 a refused input or a failed store (the message on "
             "standard\n"
             "error names the file or the database), 2 a usage error.\n");
}

int Run(const QStringList& arguments, const Streams& streams) {
  Invocation call;
  if (const QString wrong = Parse(arguments, call); !wrong.isEmpty())
    return WrongCall(streams, wrong);
  if (call.help) {
    Write(streams.out, HelpText());
    return kDone;
  }
  Result<int> done = kWrongCall;
  switch (call.command) {
    case Command::Export:
      done = Export(call, streams);
      break;
    case Command::Import:
      done = Import(call, streams);
      break;
    case Command::History:
      done = History(call, streams);
      break;
    case Command::Loads:
      done = Loads(call, streams);
      break;
    case Command::None:
      break;
  }
  if (done) return *done;
  Complain(streams, done.Error());
  return kFailed;
}

}  // namespace library_command
