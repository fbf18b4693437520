#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTest>
#include <optional>

#include "core/records/database/CommandRecord.h"
#include "core/records/database/PgClientLibrary.h"

// The record store a test's station directory uses: a SQLite file in the directory, or a library
// on the private PostgreSQL server the test run starts (tests/support/pg-server.sh).
enum class Backend { Sqlite, Postgres };
Q_DECLARE_METATYPE(Backend)

namespace test_backend {

// The backend on which StationDir makes new test databases.
void Use(Backend backend);
Backend Current();

// For a test class's initTestCase_data(): a global column "backend" with one row per backend, so
// that every case runs on both.
void AddRows();
// For init(): takes the row's backend into use. Returns why the case cannot run (no server could
// be started), empty when it can.
QString Select(Backend backend);

}  // namespace test_backend

// The whole init() of a test class that runs every case on both backends: takes the row's backend
// into use, or skips the case with why it cannot run there.
#define SELECT_ROW_BACKEND()                                  \
  do {                                                        \
    QFETCH_GLOBAL(Backend, backend);                          \
    const QString cannot_run = test_backend::Select(backend); \
    if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run)); \
  } while (false)

// The private server of the test run, as ctest's fixture started it.
namespace pg_test_server {

// The PostgreSQL client library for the tests' own connections to the server; the test program
// stops when it cannot be loaded.
const PgClientLibrary& Client();
// The superuser's address of the server, empty when there is none.
QString AdminUri();
// Why there is no server.
QString Unavailable();
// Stops the server, keeping its data and port, and starts it again.
void Pause();
void Resume();

}  // namespace pg_test_server

// A database of its own on the test server, dropped when done.
class ScratchLibrary {
 public:
  ScratchLibrary();
  ~ScratchLibrary();
  ScratchLibrary(const ScratchLibrary&) = delete;
  ScratchLibrary& operator=(const ScratchLibrary&) = delete;

  const QString& Uri() const { return uri_; }
  // Runs SQL (several statements allowed) as the superuser; fails the test on an error.
  void Exec(const QString& sql) const;
  // Runs SQL and returns the first column of every row.
  QStringList Column(const QString& sql) const;
  // Makes table, key, index and trigger as the setup does, and inserts the records in order.
  void Fill(const QList<CommandRecord>& records) const;
  QList<CommandRecord> Records() const;
  // SQL written for a SQLite file (unquoted names, rowid) as it reads in the library.
  static QString FromSqlite(const QString& sql);

 private:
  QString name_;
  QString uri_;
};
