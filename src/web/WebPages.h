#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

#include "core/records/database/CommandRecord.h"
#include "core/records/history/ChangeHistory.h"
#include "core/records/loads/LoadRecords.h"

// The web view's pages as HTML. Every text from the store goes through Escaped where it is put
// into the page, so that a test's free text (a command line, an instruction) shows as the text
// it is and never as markup. The pages load one style sheet and one script, both the program's
// own; the script filters and follows changes, and the pages read whole without it.
namespace web_pages {

// How many tests the /tests page holds before its script has the whole list.
inline constexpr int kFirstTests = 200;
// How many loads /loads and the floor look at.
inline constexpr int kLatestLoads = 500;
inline constexpr int kFloorLoads = 20000;
inline constexpr int kLastChanges = 10;

// & < > " and ' as character references.
QString Escaped(const QString& text);
// A path segment for a test ID: every byte but the unreserved ones percent-encoded.
QString IdPath(const QString& id);

QByteArray Floor(const QList<load_records::LoadRecord>& loads, qint64 test_count,
                 const QList<change_history::Entry>& last_changes, const QDate& today);
QByteArray Tests(const QList<CommandRecord>& first, qint64 test_count);
QByteArray Test(const CommandRecord& test, const QList<change_history::Entry>& history);

struct LoadFilter {
  QString station;
  QString test;
  QString outcome;
  bool Matches(const load_records::LoadRecord& load) const;
};
// The loads newest first.
QByteArray Loads(const QList<load_records::LoadRecord>& newest_first, const LoadFilter& filter);

QByteArray NotFound(const QString& what);
QByteArray Failure(const QString& message);

}  // namespace web_pages
