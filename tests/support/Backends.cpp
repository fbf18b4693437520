/*
 * Chooses which record store the tests use and manages the private PostgreSQL server of the test
 * run. The server's address and any reason it is missing are read from files in the folder named
 * by QUARVEL_PG_SERVER_DIR, and pause and resume go through pg-server.sh. ScratchLibrary creates a
 * database with a unique name in its constructor and drops it in its destructor. Exec and Column
 * run raw SQL over a fresh libpq connection on each call, while Fill and Records go through
 * PgConnection. Helper failures stop the test program with qFatal instead of returning.
 */
#include "support/Backends.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include "core/records/LibrarySchema.h"
#include "core/records/database/PgConnection.h"
#include "support/Must.h"

namespace {

// Process-wide and Sqlite until Use changes it.
Backend current_backend = Backend::Sqlite;

QString ServerDir() { return qEnvironmentVariable("QUARVEL_PG_SERVER_DIR"); }

// Returns an empty string when the file cannot be opened; trimmed() drops the trailing newline.
QString ReadLine(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).trimmed();
}

// Runs SQL on a connection of the test's own; fails the test on any error.
QStringList RunSql(const QString& uri, const QString& sql) {
  const PgClientLibrary& pq = pg_test_server::Client();
  PGconn* conn = pq.PQconnectdb(uri.toUtf8().constData());
  if (pq.PQstatus(conn) != CONNECTION_OK) qFatal("test server: %s", pq.PQerrorMessage(conn));
  PGresult* result = pq.PQexec(conn, sql.toUtf8().constData());
  const ExecStatusType status = pq.PQresultStatus(result);
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    qFatal("test SQL failed: %s\n%s", pq.PQerrorMessage(conn), sql.toUtf8().constData());
  }
  QStringList column;
  for (int row = 0; row < pq.PQntuples(result); ++row) {
    column.append(QString::fromUtf8(pq.PQgetvalue(result, row, 0)));
  }
  pq.PQclear(result);
  pq.PQfinish(conn);
  return column;
}

void RunScript(const char* command) {
  // Runs the script with the command and the server folder. Any non-zero code, including failure
  // to start bash, stops the program.
  const int rc = QProcess::execute(
      QStringLiteral("bash"), {QStringLiteral(QUARVEL_SOURCE_DIR "/tests/support/pg-server.sh"),
                               QString::fromLatin1(command), ServerDir()});
  if (rc != 0) qFatal("pg-server.sh %s failed", command);
}

}  // namespace

namespace test_backend {

void Use(Backend backend) { current_backend = backend; }
Backend Current() { return current_backend; }

void AddRows() {
  QTest::addColumn<Backend>("backend");
  QTest::newRow("sqlite") << Backend::Sqlite;
  QTest::newRow("postgresql") << Backend::Postgres;
}

QString Select(Backend backend) {
  // The backend is taken into use even when a reason to skip is returned.
  Use(backend);
  if (backend == Backend::Postgres && pg_test_server::AdminUri().isEmpty()) {
    return QStringLiteral("no PostgreSQL server for the tests: ") + pg_test_server::Unavailable();
  }
  return {};
}

}  // namespace test_backend

namespace pg_test_server {

const PgClientLibrary& Client() {
  // The client library is opened on each call; a failure stops the program.
  if (const Result<void> opened = OpenPgClient(); !opened) {
    qFatal("%s", qPrintable(opened.Error()));
  }
  return Pq();
}

QString AdminUri() {
  // Empty when the variable is unset or the uri file cannot be read.
  if (ServerDir().isEmpty()) return {};
  return ReadLine(ServerDir() + QStringLiteral("/uri"));
}

QString Unavailable() {
  if (ServerDir().isEmpty()) {
    return QStringLiteral(
        "QUARVEL_PG_SERVER_DIR is not set (run the tests through ctest, whose "
        "fixture starts the server)");
  }
  const QString reason = ReadLine(ServerDir() + QStringLiteral("/unavailable"));
  // An empty or missing unavailable file falls back to a general reason.
  return reason.isEmpty() ? QStringLiteral("the server of the test run did not start") : reason;
}

void Pause() { RunScript("pause"); }
void Resume() { RunScript("resume"); }

}  // namespace pg_test_server

ScratchLibrary::ScratchLibrary() {
  // The static count and the process ID together make each name unique within the process and
  // across concurrent test processes. The name holds only lowercase letters, digits and
  // underscores, so it is used unquoted.
  static int count = 0;
  name_ = QStringLiteral("quarvel_%1_%2").arg(QCoreApplication::applicationPid()).arg(++count);
  const QString admin = pg_test_server::AdminUri();
  if (admin.isEmpty()) qFatal("no PostgreSQL server for the tests");
  RunSql(admin, QStringLiteral("CREATE DATABASE %1").arg(name_));
  // Everything after the admin URI's last slash is replaced by the new database's name.
  uri_ = admin.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + name_;
}

// Reconnects as the superuser, since the scratch database cannot drop itself. FORCE ends any
// connections still open to it. Errors are ignored here, and PQfinish runs even when the
// connection failed, as libpq needs to free it.
ScratchLibrary::~ScratchLibrary() {
  const PgClientLibrary& pq = pg_test_server::Client();
  const QString admin = pg_test_server::AdminUri();
  PGconn* conn = pq.PQconnectdb(admin.toUtf8().constData());
  if (pq.PQstatus(conn) == CONNECTION_OK) {
    pq.PQclear(pq.PQexec(
        conn,
        QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_).toUtf8().constData()));
  }
  pq.PQfinish(conn);
}

void ScratchLibrary::Exec(const QString& sql) const { RunSql(uri_, sql); }

QStringList ScratchLibrary::Column(const QString& sql) const { return RunSql(uri_, sql); }

void ScratchLibrary::Fill(const QList<CommandRecord>& records) const {
  const auto connection = Must(PgConnection::Open(uri_));
  // The schema is created before the transaction, and all inserts commit together, in the order
  // given.
  Must(library_schema::Create(*connection));
  PgTransaction transaction = Must(PgTransaction::Begin(*connection));
  for (const CommandRecord& record : records) {
    Must(connection->Exec(
        R"(INSERT INTO "Commands" ("CmdID", "CommandDetail0", "CommandDetail1", )"
        R"("Instructions") VALUES ($1, $2, $3, $4))",
        {record.CmdID, record.CommandDetail0, record.CommandDetail1, record.Instructions}));
  }
  Must(transaction.Commit());
}

QList<CommandRecord> ScratchLibrary::Records() const {
  const auto connection = Must(PgConnection::Open(uri_));
  const PgResult rows = Must(connection->Exec(
      R"(SELECT "CmdID", "CommandDetail0", "CommandDetail1", "Instructions" FROM "Commands" )"
      R"(ORDER BY "CmdKey")"));
  QList<CommandRecord> records;
  for (int row = 0; row < rows.Rows(); ++row) {
    records.append({rows.Text(row, 0), rows.Text(row, 1), rows.Text(row, 2), rows.Text(row, 3)});
  }
  return records;
}

// Quotes the five names as whole words and turns rowid into "CmdKey". The third replacement
// matches the quoted "Commands" that the first produced, so the order matters. For example, INSERT
// INTO Commands VALUES (…) becomes INSERT INTO "Commands" ("CmdID", "CommandDetail0",
// "CommandDetail1", "Instructions") VALUES (…).
QString ScratchLibrary::FromSqlite(const QString& sql) {
  QString translated = sql;
  translated.replace(
      QRegularExpression(QStringLiteral(R"(\b(Commands|CmdID|CommandDetail0|CommandDetail1|)"
                                        R"(Instructions)\b)")),
      QStringLiteral(R"("\1")"));
  translated.replace(QRegularExpression(QStringLiteral(R"(\browid\b)")),
                     QStringLiteral(R"("CmdKey")"));
  translated.replace(QStringLiteral(R"(INSERT INTO "Commands" VALUES)"),
                     QStringLiteral(R"(INSERT INTO "Commands" ("CmdID", "CommandDetail0", )"
                                    R"("CommandDetail1", "Instructions") VALUES)"));
  return translated;
}
