/*
 * Wraps SQLite's C interface for the station: opening an existing file (never creating it),
 * running plain SQL, write transactions that roll back unless committed, and prepared statements
 * with bound values. Each failure goes through SqliteDatabase::Failure, which names the file and
 * adds SQLite's message. Transactions and statements keep a pointer to their SqliteDatabase, so
 * the database must outlive them.
 */
#include "core/records/database/SqliteDatabase.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <utility>

#include "core/text/TextFile.h"

Result<std::unique_ptr<SqliteDatabase>> SqliteDatabase::Open(const QString& path,
                                                             int busy_timeout_ms) {
  // The station's connections are used from its store thread and, between calls, from the
  // window's: serialized mode whatever SQLite was built to default to.
  return OpenWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, busy_timeout_ms);
}

Result<std::unique_ptr<SqliteDatabase>> SqliteDatabase::OpenReadOnly(const QString& path,
                                                                     int busy_timeout_ms) {
  // No FULLMUTEX here, so this connection runs in whatever threading mode SQLite was built with.
  return OpenWith(path, SQLITE_OPEN_READONLY, busy_timeout_ms);
}

Result<std::unique_ptr<SqliteDatabase>> SqliteDatabase::OpenWith(const QString& path, int flags,
                                                                 int busy_timeout_ms) {
  // Made before the checks so that every failure message can quote the absolute path.
  std::unique_ptr<SqliteDatabase> db(new SqliteDatabase(QFileInfo(path).absoluteFilePath()));
  // A directory or other non-file fails here too; when NonRegularKind names no kind, the path is
  // reported as not found.
  if (!QFileInfo(path).isFile()) {
    const QString kind = NonRegularKind(path);
    return Fault{kind.isEmpty()
                     ? QStringLiteral("The test database %1 was not found.").arg(db->path_)
                     : QStringLiteral("The test database %1 is not a regular file: it is %2.")
                           .arg(db->path_, kind)};
  }
  // The full path, never the location as written: SQLite reads a name that starts with "file:" as
  // a URI, which would open some other file than the one the location names.
  const int rc = sqlite3_open_v2(db->path_.toUtf8().constData(), &db->db_, flags, nullptr);
  // sqlite3_open_v2 hands back a handle even when it fails (except when out of memory), so Failure
  // can read its message; the destructor closes it.
  if (rc != SQLITE_OK) return db->Failure(QStringLiteral("could not be opened"));
  // A locked file is retried for up to busy_timeout_ms (3000 by default) before a call fails as
  // busy.
  sqlite3_busy_timeout(db->db_, busy_timeout_ms);
  sqlite3_extended_result_codes(db->db_, 1);
  return db;
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close_v2(db_); }

std::int64_t SqliteDatabase::LastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

int SqliteDatabase::Changes() const { return sqlite3_changes(db_); }

void SqliteDatabase::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

Result<void> SqliteDatabase::Execute(const char* sql, const QString& what) const {
  // sqlite3_exec runs each statement in sql in turn and stops at the first failure.
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Failure(what);
  return {};
}

Result<SqliteWriteTransaction> SqliteWriteTransaction::Begin(const SqliteDatabase& db) {
  // The write lock is taken here, so a file another program is writing fails at Begin, after the
  // busy timeout, rather than midway through the transaction.
  RETURN_IF_FAILED(db.Execute("BEGIN IMMEDIATE", QStringLiteral("could not be changed")));
  return SqliteWriteTransaction(db);
}

SqliteWriteTransaction::SqliteWriteTransaction(SqliteWriteTransaction&& other) noexcept
    : db_(other.db_), open_(std::exchange(other.open_, false)) {}

SqliteWriteTransaction::~SqliteWriteTransaction() {
  // A destructor cannot report, so the rollback's result is ignored.
  if (open_) sqlite3_exec(db_->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Result<void> SqliteWriteTransaction::Commit() {
  RETURN_IF_FAILED(db_->Execute("COMMIT", QStringLiteral("could not be changed")));
  // Cleared only after success: a failed COMMIT leaves the transaction open for the destructor to
  // roll back.
  open_ = false;
  return {};
}

Fault SqliteDatabase::Failure(const QString& what) const {
  // db_ is null only when sqlite3_open_v2 could not allocate a connection.
  const QString detail =
      db_ != nullptr ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
  QString message = QStringLiteral("The test database %1 %2: %3.").arg(path_, what, detail);
  // SQLite's own words ("attempt to write a readonly database", "unable to open") would not say
  // why a database that worked a moment ago fails now.
  if (!QFileInfo::exists(path_)) {
    message += QStringLiteral(
        " The database is no longer at that path: its folder (the station folder, unless the "
        "location names another) was moved or removed while the station ran. Close the station "
        "and start it again where the folder now is.");
  }
  return Fault{message};
}

Result<SqliteStatement> SqliteStatement::Prepare(const SqliteDatabase& db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt, nullptr) != SQLITE_OK) {
    // Finalizing a null statement does nothing, so this is harmless when prepare left none.
    sqlite3_finalize(stmt);
    return db.Failure(QStringLiteral("could not be read"));
  }
  return SqliteStatement(db, stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

SqliteStatement& SqliteStatement::Bind(int index, const QString& text, bool empty_is_null) {
  if (empty_is_null && text.isEmpty()) {
    sqlite3_bind_null(stmt_, index);
  } else {
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed when this block ends.
    sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                      SQLITE_TRANSIENT);
  }
  return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Result<bool> SqliteStatement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Read-only statements report "could not be read", others "could not be changed".
  const bool reading = sqlite3_stmt_readonly(stmt_) != 0;
  return db_->Failure(reading ? QStringLiteral("could not be read")
                              : QStringLiteral("could not be changed"));
}

Result<void> SqliteStatement::Run() {
  for (;;) {
    // Rows a statement yields are stepped past and discarded; the first failure ends the loop.
    ASSIGN_OR_RETURN(const bool row, Step());
    if (!row) return {};
  }
}

void SqliteStatement::Reset() { sqlite3_reset(stmt_); }

QString SqliteStatement::Text(int column) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // A NULL column gives a null QString, which reads as empty; the byte count keeps text with
  // embedded zero bytes whole.
  return text != nullptr ? QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column)) : QString();
}

std::int64_t SqliteStatement::Int64(int column) const {
  return sqlite3_column_int64(stmt_, column);
}

bool SqliteStatement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
