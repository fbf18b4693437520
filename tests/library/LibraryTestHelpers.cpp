#include "LibraryTestHelpers.h"

#include <sqlite3.h>

#include <QBuffer>

#include "core/records/Schema.h"
#include "core/records/history/ChangeHistory.h"
#include "library/LibraryCommand.h"

namespace library_test {
namespace {

class Connection {
 public:
  explicit Connection(const QString& path) {
    if (sqlite3_open(path.toUtf8().constData(), &db_) != SQLITE_OK)
      qFatal("cannot open %s", qPrintable(path));
  }
  ~Connection() { sqlite3_close(db_); }
  void Exec(const char* sql) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) qFatal("%s", message);
  }
  sqlite3* db_ = nullptr;
};

QString Column(sqlite3_stmt* query, int column) {
  if (sqlite3_column_type(query, column) == SQLITE_NULL) return QStringLiteral("NULL");
  return QLatin1Char('"') +
         QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, column)),
                           sqlite3_column_bytes(query, column)) +
         QLatin1Char('"');
}

QStringList Rows(const QString& database_path, const char* sql, int columns) {
  Connection db(database_path);
  sqlite3_stmt* query = nullptr;
  if (sqlite3_prepare_v2(db.db_, sql, -1, &query, nullptr) != SQLITE_OK) qFatal("%s", sql);
  QStringList rows;
  while (sqlite3_step(query) == SQLITE_ROW) {
    QStringList fields;
    for (int i = 0; i < columns; ++i) fields << Column(query, i);
    rows << fields.join(QLatin1Char('|'));
  }
  sqlite3_finalize(query);
  return rows;
}

}  // namespace

void WriteStation(const StationDir& dir, const QList<CommandRecord>& records, bool with_history) {
  dir.WriteStation({});
  Connection db(dir.Path(QStringLiteral("Commands.db")));
  if (!with_history) db.Exec("DROP TABLE CommandsHistory");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db.db_,
                     "INSERT INTO Commands (CmdID, CommandDetail0, CommandDetail1, Instructions) "
                     "VALUES (?1, ?2, ?3, ?4)",
                     -1, &insert, nullptr);
  db.Exec("BEGIN");
  for (const CommandRecord& record : records) {
    const QString* fields[] = {&record.CmdID, &record.CommandDetail0, &record.CommandDetail1,
                               &record.Instructions};
    for (int i = 0; i < 4; ++i) {
      if (fields[i]->isNull()) {
        sqlite3_bind_null(insert, i + 1);
      } else {
        sqlite3_bind_text(insert, i + 1, fields[i]->toUtf8().constData(), -1, SQLITE_TRANSIENT);
      }
    }
    if (sqlite3_step(insert) != SQLITE_DONE) qFatal("cannot insert a test");
    sqlite3_reset(insert);
  }
  db.Exec("COMMIT");
  sqlite3_finalize(insert);
}

QStringList RawRows(const QString& database_path) {
  return Rows(database_path,
              "SELECT CmdID, CommandDetail0, CommandDetail1, Instructions FROM Commands ORDER BY "
              "rowid",
              4);
}

QStringList HistoryRows(const QString& database_path) {
  QStringList rows;
  for (const QString& row : Rows(database_path,
                                 "SELECT Action, CmdID, ChangedFields, Via FROM CommandsHistory "
                                 "ORDER BY ChangeID",
                                 4)) {
    rows << QString(row).remove(QLatin1Char('"'));
  }
  return rows;
}

ToolRun RunTool(const QStringList& arguments, const QByteArray& in) {
  QByteArray input = in;
  QBuffer in_buffer(&input);
  ToolRun run;
  QBuffer out_buffer(&run.out);
  QBuffer err_buffer(&run.err);
  in_buffer.open(QIODevice::ReadOnly);
  out_buffer.open(QIODevice::WriteOnly);
  err_buffer.open(QIODevice::WriteOnly);
  run.status = library_command::Run(arguments, {in_buffer, out_buffer, err_buffer});
  return run;
}

ToolRun RunTool(const StationDir& dir, const QStringList& arguments, const QByteArray& in) {
  return RunTool(QStringList{QStringLiteral("--station"), dir.Root()} + arguments, in);
}

}  // namespace library_test
