#include "web/WebPages.h"

#include <QMap>
#include <QStringList>
#include <QUrl>

namespace web_pages {
namespace {

QString Page(const QString& page, const QString& title, const QString& main) {
  return QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>%2 - Quarvel Test</title>"
             "<link rel=\"stylesheet\" href=\"/static/style.css\">"
             "<script src=\"/static/app.js\" defer></script></head>\n"
             "<body data-page=\"%1\"><header><nav><a href=\"/\">Floor</a> "
             "<a href=\"/tests\">Tests</a> <a href=\"/loads\">Loads</a></nav>"
             "<span id=\"live\" class=\"live\" hidden></span></header>\n"
             "<main><h1>%2</h1>\n%3</main></body></html>\n")
      .arg(page, Escaped(title), main);
}

QString When(const QString& iso) {
  return Escaped(QString(iso).replace(QLatin1Char('T'), QLatin1Char(' ')).remove(QLatin1Char('Z')));
}

QString TestLink(const QString& id) {
  return QStringLiteral("<a href=\"/tests/%1\">%2</a>").arg(IdPath(id), Escaped(id));
}

QString Cell(const QString& text) { return QStringLiteral("<td>%1</td>").arg(Escaped(text)); }

QString LoadRow(const load_records::LoadRecord& load) {
  QString reports;
  for (const QString& report : load.reports.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    reports += QStringLiteral("<div class=\"report\">%1</div>").arg(Escaped(report));
  const bool failed = load.outcome == QLatin1String("failed");
  return QStringLiteral(
             "<tr class=\"load%1\" data-id=\"%2\" data-station=\"%3\" data-test=\"%4\" "
             "data-outcome=\"%5\"><td>%6</td><td>%7<br><span class=\"folder\">%8</span></td>"
             "<td>%9</td>")
             .arg(failed ? QStringLiteral(" failed") : QString())
             .arg(load.load_id)
             .arg(Escaped(load.host + QLatin1Char(':') + load.station_folder), Escaped(load.cmd_id),
                  Escaped(load.outcome), When(load.loaded_at), Escaped(load.host),
                  Escaped(load.station_folder), TestLink(load.cmd_id)) +
         QStringLiteral(
             "<td>%1</td><td>%2 (%3)</td><td>%4</td><td class=\"outcome\">%5</td>"
             "<td>%6</td></tr>\n")
             .arg(load.slot == 0 ? QStringLiteral("-")
                                 : QStringLiteral("%1: board %2, address %3")
                                       .arg(QString::number(load.slot), Escaped(load.board),
                                            Escaped(load.address)),
                  Escaped(load.user_name), Escaped(load.access_mode),
                  load.card_installed ? QStringLiteral("yes") : QStringLiteral("no"),
                  Escaped(load.outcome), reports);
}

QString ChangeRow(const change_history::Entry& entry) {
  return QStringLiteral("<tr><td>%1</td><td>%2 (%3)</td><td>%4</td><td>%5</td><td>%6</td></tr>\n")
      .arg(When(entry.changed_at), Escaped(entry.host), Escaped(entry.user_name),
           Escaped(entry.action), entry.cmd_id.isEmpty() ? QString() : TestLink(entry.cmd_id),
           Escaped(entry.via));
}

QString Values(const std::optional<CommandRecord>& values, const QStringList& fields) {
  if (!values) return QStringLiteral("-");
  QString text;
  for (int i = 0; i < change_history::kFieldCount; ++i) {
    const QString field = QLatin1String(kCommandRecordFields[i]);
    if (!fields.isEmpty() && !fields.contains(field)) continue;
    text +=
        QStringLiteral("<div><span class=\"field\">%1</span> <span class=\"value\">%2</span></div>")
            .arg(field, Escaped(change_history::Field(*values, i)));
  }
  return text;
}

QByteArray Done(const QString& html) { return html.toUtf8(); }

}  // namespace

QString Escaped(const QString& text) {
  QString escaped;
  escaped.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '&':
        escaped += QStringLiteral("&amp;");
        break;
      case '<':
        escaped += QStringLiteral("&lt;");
        break;
      case '>':
        escaped += QStringLiteral("&gt;");
        break;
      case '"':
        escaped += QStringLiteral("&quot;");
        break;
      case '\'':
        escaped += QStringLiteral("&#39;");
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

QString IdPath(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

QByteArray Floor(const QList<load_records::LoadRecord>& loads, qint64 test_count,
                 const QList<change_history::Entry>& last_changes, const QDate& today) {
  struct Station {
    const load_records::LoadRecord* last = nullptr;
    int loads_today = 0;
    int failures_today = 0;
  };
  QMap<QString, Station> stations;
  const QString today_text = today.toString(Qt::ISODate);
  for (const load_records::LoadRecord& load : loads) {
    Station& station = stations[load.host + QLatin1Char('\n') + load.station_folder];
    station.last = &load;
    if (load.loaded_at.startsWith(today_text)) {
      ++station.loads_today;
      if (load.outcome == QLatin1String("failed")) ++station.failures_today;
    }
  }
  QString rows;
  for (const Station& station : stations) {
    const load_records::LoadRecord& last = *station.last;
    rows +=
        QStringLiteral(
            "<tr class=\"station%1\"><td>%2</td><td>%3</td><td>%4</td><td>%5</td>"
            "<td class=\"outcome\">%6</td><td>%7</td><td>%8</td></tr>\n")
            .arg(last.outcome == QLatin1String("failed") ? QStringLiteral(" failed") : QString(),
                 Escaped(last.host), Escaped(last.station_folder), When(last.loaded_at),
                 TestLink(last.cmd_id), Escaped(last.outcome), QString::number(station.loads_today),
                 QString::number(station.failures_today));
  }
  QString changes;
  for (const change_history::Entry& entry : last_changes) changes += ChangeRow(entry);
  const QString main =
      QStringLiteral(
          "<section id=\"live-region\"><h2>Stations</h2>\n"
          "<table id=\"stations\"><thead><tr><th>Host</th><th>Station folder</th>"
          "<th>Last load</th><th>Test</th><th>Outcome</th><th>Loads today</th>"
          "<th>Failures today</th></tr></thead><tbody>\n%1</tbody></table>\n"
          "<h2>Library</h2><p id=\"library-size\">%2 tests.</p>\n"
          "<h3>Last changes</h3><table id=\"changes\"><thead><tr><th>Changed at (UTC)</th>"
          "<th>Station</th><th>Action</th><th>Test</th><th>Via</th></tr></thead><tbody>\n%3"
          "</tbody></table></section>\n")
          .arg(rows.isEmpty()
                   ? QStringLiteral("<tr><td colspan=\"7\">No loads on record.</td></tr>")
                   : rows,
               QString::number(test_count), changes);
  return Done(Page(QStringLiteral("floor"), QStringLiteral("Floor"), main));
}

QByteArray Tests(const QList<CommandRecord>& first, qint64 test_count) {
  QString rows;
  for (const CommandRecord& test : first) {
    rows += QStringLiteral("<tr><td>%1</td>%2%3</tr>\n")
                .arg(TestLink(test.CmdID), Cell(test.CommandDetail0), Cell(test.CommandDetail1));
  }
  const QString main =
      QStringLiteral(
          "<p><label>Filter <input id=\"filter\" type=\"search\" autocomplete=\"off\" "
          "placeholder=\"ID or command line\"></label> <span id=\"count\">%1 tests%2</span></p>\n"
          "<table id=\"tests\"><thead><tr><th>ID</th><th>Command Line 1</th>"
          "<th>Command Line 2</th></tr></thead><tbody id=\"rows\">\n%3</tbody></table>\n")
          .arg(test_count)
          .arg(test_count > first.size() ? QStringLiteral(", the first %1 shown").arg(first.size())
                                         : QString(),
               rows);
  return Done(Page(QStringLiteral("tests"), QStringLiteral("Tests"), main));
}

QByteArray Test(const CommandRecord& test, const QList<change_history::Entry>& history) {
  QString changes;
  for (const change_history::Entry& entry : history) {
    changes += QStringLiteral(
                   "<tr><td>%1</td><td>%2 (%3)</td><td>%4</td><td>%5</td><td>%6</td>"
                   "<td>%7</td></tr>\n")
                   .arg(When(entry.changed_at), Escaped(entry.host), Escaped(entry.user_name),
                        Escaped(entry.action), Escaped(entry.via),
                        Values(entry.old_values, entry.changed_fields),
                        Values(entry.new_values, entry.changed_fields));
  }
  const QString main =
      QStringLiteral(
          "<section id=\"live-region\"><table id=\"record\"><tbody>"
          "<tr><th>ID</th>%1</tr><tr><th>Command Line 1</th>%2</tr>"
          "<tr><th>Command Line 2</th>%3</tr><tr><th>Instructions</th>"
          "<td class=\"instructions\">%4</td></tr></tbody></table>\n"
          "<h2>Changes</h2><table id=\"history\"><thead><tr><th>Changed at (UTC)</th>"
          "<th>Station</th><th>Action</th><th>Via</th><th>Before</th><th>After</th></tr></thead>"
          "<tbody>\n%5</tbody></table></section>\n")
          .arg(Cell(test.CmdID), Cell(test.CommandDetail0), Cell(test.CommandDetail1),
               Escaped(test.Instructions),
               changes.isEmpty()
                   ? QStringLiteral("<tr><td colspan=\"6\">No changes on record.</td></tr>")
                   : changes);
  return Done(Page(QStringLiteral("test"), QStringLiteral("Test ") + test.CmdID, main));
}

bool LoadFilter::Matches(const load_records::LoadRecord& load) const {
  return (station.isEmpty() || (load.host + QLatin1Char(':') + load.station_folder)
                                   .contains(station, Qt::CaseInsensitive)) &&
         (test.isEmpty() || load.cmd_id.contains(test, Qt::CaseInsensitive)) &&
         (outcome.isEmpty() || load.outcome == outcome);
}

QByteArray Loads(const QList<load_records::LoadRecord>& newest_first, const LoadFilter& filter) {
  QString rows;
  for (const load_records::LoadRecord& load : newest_first) {
    if (filter.Matches(load)) rows += LoadRow(load);
  }
  QString options;
  for (const QString& outcome :
       {QString(), QStringLiteral("sent"), QStringLiteral("failed"), QStringLiteral("not sent")}) {
    options += QStringLiteral("<option value=\"%1\"%2>%3</option>")
                   .arg(Escaped(outcome),
                        outcome == filter.outcome ? QStringLiteral(" selected") : QString(),
                        outcome.isEmpty() ? QStringLiteral("any outcome") : Escaped(outcome));
  }
  const QString main =
      QStringLiteral(
          "<form id=\"load-filter\" method=\"get\" action=\"/loads\">"
          "<label>Station <input name=\"station\" value=\"%1\"></label> "
          "<label>Test <input name=\"test\" value=\"%2\"></label> "
          "<label>Outcome <select name=\"outcome\">%3</select></label> "
          "<button type=\"submit\">Filter</button></form>\n"
          "<section id=\"live-region\"><table id=\"loads\"><thead><tr><th>Loaded at (UTC)</th>"
          "<th>Station</th><th>Test</th><th>Slot</th><th>User</th><th>Card</th><th>Outcome</th>"
          "<th>Reports</th></tr></thead><tbody id=\"rows\">\n%4</tbody></table></section>\n")
          .arg(Escaped(filter.station), Escaped(filter.test), options, rows);
  return Done(Page(QStringLiteral("loads"), QStringLiteral("Loads"), main));
}

QByteArray NotFound(const QString& what) {
  return Done(Page(QStringLiteral("missing"), QStringLiteral("Not found"),
                   QStringLiteral("<p>%1</p>\n").arg(Escaped(what))));
}

QByteArray Failure(const QString& message) {
  return Done(Page(QStringLiteral("failure"), QStringLiteral("The store cannot be read"),
                   QStringLiteral("<p class=\"failure\">%1</p>\n").arg(Escaped(message))));
}

}  // namespace web_pages
