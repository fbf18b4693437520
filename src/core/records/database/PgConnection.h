#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/common/Result.h"

struct pg_conn;
struct pg_result;

// A location that names a shared test library rather than a SQLite file: a PostgreSQL connection
// URI (postgresql:// or postgres://).
bool IsLibraryLocation(const QString& location);

// Whether a location is a libpq connection string of key=value pairs ("host=... dbname=..."),
// which is neither a file name nor a library address: none when it is not one, else whether it
// holds a password. Only libpq can tell, so it fails for a location with an "=" in it when the
// client library cannot be loaded.
Result<std::optional<bool>> KeyValueConnectionHoldsPassword(const QString& location);

// Where a password for the library belongs instead of the station's files.
inline constexpr const char* kLibraryPasswordPlaces =
    "the password file ~/.pgpass of the user who runs the station (or the file that PGPASSFILE "
    "names), or a connection service file (~/.pg_service.conf or PGSERVICEFILE)";

// Refuses a library location that cannot be used: one libpq cannot read, or one holding a
// password, which belongs in libpq's own places (the station never keeps one in its files).
Result<void> CheckLibraryLocation(const QString& location);

// The role a library location names (its user), empty when it names none.
QString LibraryLocationUser(const QString& location);

// The result of one statement; values as text, a missing value read as empty text.
class PgResult {
 public:
  explicit PgResult(pg_result* result) : result_(result) {}
  ~PgResult();
  PgResult(PgResult&& other) noexcept;
  PgResult(const PgResult&) = delete;
  PgResult& operator=(const PgResult&) = delete;
  PgResult& operator=(PgResult&& other) noexcept;

  int Rows() const;
  int Affected() const;
  QString Text(int row, int column) const;
  bool IsNull(int row, int column) const;
  std::int64_t Int64(int row, int column) const;
  pg_result* Handle() const { return result_; }

 private:
  pg_result* result_;
};

// A statement parameter: text, or no value.
using PgValue = std::optional<QString>;

// Stops the waits of a connection from another thread: once triggered, the wait in progress and
// every later one end at once, the connection is dropped and every call fails, saying the station
// stopped the connection. Whoever runs a connection on a thread of its own triggers it before
// waiting for that thread, so that a server that answers nothing (a stopped process, a host that
// drops packets) keeps no one waiting for the connection's deadline. An eventfd, polled beside the
// connection's socket, wakes the waiting thread at once; it is never read, so it stays ready.
class PgInterrupt {
 public:
  PgInterrupt();
  ~PgInterrupt();
  PgInterrupt(const PgInterrupt&) = delete;
  PgInterrupt& operator=(const PgInterrupt&) = delete;

  // From any thread.
  void Trigger();
  bool Triggered() const { return triggered_.load(); }
  // What a wait polls for reading beside the socket; -1 when the system would give no eventfd,
  // and then a wait ends at its next start rather than at once.
  int Fd() const { return fd_; }

 private:
  int fd_;
  std::atomic<bool> triggered_{false};
};

// One connection to a PostgreSQL server. It is made with a connect time-out and a statement
// time-out, so that a dead server keeps the station waiting a few seconds at most. Those are the
// server's to keep, and a server that is stopped or frozen keeps none: so the station also keeps
// its own deadlines (libpq's non-blocking calls, each wait bounded), a little longer than the
// server's, and a server that answers nothing within them is given up: the statement is
// cancelled, the connection dropped, and the failure reported. A connection lost meanwhile is
// made anew before the next statement. Every failure names the library, its server and port,
// and libpq's reason.
class PgConnection {
 public:
  static constexpr int kConnectTimeoutSeconds = 3;
  static constexpr int kStatementTimeoutMs = 5000;

  // Connects; the location must have passed CheckLibraryLocation. With listen, the connection
  // also looks after itself with TCP keepalives, for a connection that mostly waits. With an
  // interrupt, its waits (connecting included) end as soon as the interrupt is triggered.
  static Result<std::unique_ptr<PgConnection>> Open(
      const QString& location, bool listen = false,
      std::shared_ptr<const PgInterrupt> interrupt = nullptr);
  // Connects as another role than the location names (the setup, which may need more rights
  // than a station has).
  static Result<std::unique_ptr<PgConnection>> Open(const QString& location, const QString& role);
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  pg_conn* Handle() const { return conn_; }
  // "library quarvel on server db.example, port 5432".
  QString Name() const;
  bool IsUp() const;
  // The server process serving this connection (the sender of its notifications).
  int SessionId() const;

  // Runs one statement with its values bound as parameters ($1, $2 ...). what says what failed
  // ("could not be read", "could not be changed").
  Result<PgResult> Exec(const char* sql, const std::vector<PgValue>& values = {},
                        const char* what = "could not be read");
  // Reads one column of text through COPY (query) TO STDOUT: query is a SELECT of one column;
  // a missing value reads as empty text. For many rows it is quicker than the same SELECT, whose
  // result libpq keeps whole, row by row, before the first is read; a row of a copy is taken as it
  // comes. Waits, failures and a new connection after a lost one are as Exec's.
  Result<QStringList> CopyColumn(const char* query, const char* what = "could not be read");
  // How long a statement waits for a lock another connection holds.
  Result<void> SetLockWait(std::chrono::milliseconds wait);
  // Makes the connection anew if it was lost; fails when the server cannot be reached.
  Result<void> EnsureUp();

  // "The test <name> <what>: <libpq's reason>".
  Fault Failure(const QString& what) const;

  // How long the station waits for the server to answer before it gives up on it: longer than
  // the server's own statement time-out and lock wait, so that a working server always answers
  // first, with its own reason.
  std::chrono::milliseconds AnswerWait() const;
  // Gives up on a server that did not answer in time: cancels the statement (from a thread of its
  // own, so that nothing waits on the server) and drops the connection, which is made anew before
  // the next statement. Returns the failure to report.
  Fault Abandon(const QString& what);
  // Drops the connection after its interrupt was triggered, with nothing sent to the server (it
  // sees the socket close). Returns the failure to report.
  Fault Stopped(const QString& what);
  // The connection's interrupt, or none.
  const PgInterrupt* Interrupt() const { return interrupt_.get(); }
  bool IsStopped() const { return interrupt_ != nullptr && interrupt_->Triggered(); }

  // Whether the library's schema was found right on this connection, so that the views sharing
  // it check it once.
  bool SchemaChecked() const { return schema_checked_; }
  void MarkSchemaChecked() { schema_checked_ = true; }

 private:
  PgConnection(QString location, bool listen, QString role,
               std::shared_ptr<const PgInterrupt> interrupt);
  Result<void> Connect();
  Result<void> ApplySessionSettings();
  // Runs a request that send_and_read sends and answers into its result, on a new connection
  // once more when the server had dropped this one outside a transaction; what failed is
  // reported, with the GRANT a refusal for want of a right needs.
  template <typename Request>
  Result<PgResult> Attempt(const Request& send_and_read, const char* what);

  QString location_;
  bool listen_;
  QString role_;
  std::shared_ptr<const PgInterrupt> interrupt_;
  pg_conn* conn_ = nullptr;
  std::optional<std::chrono::milliseconds> lock_wait_;
  bool schema_checked_ = false;
};

// The connections of one station to its libraries: while any part of the station holds the
// connection to a location (its two record views, its start-up's checks), the same connection is
// handed out rather than a new one made, since each connection costs the start-up a round of the
// server's log-in. Another station, even in the same process, has a pool of its own, so that its
// changes reach this one as another station's. Used from one thread at a time: the station's
// store thread or, while that makes no call, its window's.
class PgConnectionPool {
 public:
  Result<std::shared_ptr<PgConnection>> Open(const QString& location);

  // Logs in to location ahead of its first Open and holds the connection until ReleaseAhead, so
  // that the server's log-in overlaps the station's other start-up work. A log-in that failed is
  // kept for the next Open of the location to report, as its own would have, without a second
  // wait for the same server.
  void OpenAhead(const QString& location);
  void ReleaseAhead() {
    ahead_.reset();
    failed_ahead_.clear();
  }

 private:
  std::map<QString, std::weak_ptr<PgConnection>> open_;
  std::shared_ptr<PgConnection> ahead_;
  std::map<QString, Fault> failed_ahead_;
};

// Runs "head VALUES (row), (row) ... tail" for many rows of columns.size() values each (values
// holds them row after row), as few statements as the server's limit on parameters allows, so
// that many rows cost few round trips. columns gives each column's cast ("::bigint", or "" for
// text). Every value is still a bound parameter.
Result<void> ExecRows(PgConnection& connection, const QByteArray& head,
                      const std::vector<const char*>& columns, const std::vector<PgValue>& values,
                      const QByteArray& tail = {}, const char* what = "could not be changed");

// Adds many rows to a table through COPY ... FROM STDIN (libpq's PQputCopyData): target is the
// table and its columns ("\"Commands\" (\"CmdID\", ...)"), values holds the rows one after the
// other, width values each, as text or no value. The rows go in in their order (a generated key
// follows it), in the caller's transaction, with no statement to parse for them: for thousands of
// rows several times quicker than INSERT with bound parameters. Nothing of the values is ever
// read as SQL.
Result<void> CopyRows(PgConnection& connection, const QByteArray& target, std::size_t width,
                      const std::vector<PgValue>& values,
                      const char* what = "could not be changed");

// A transaction of one connection, rolled back unless committed.
class PgTransaction {
 public:
  static Result<PgTransaction> Begin(PgConnection& connection);
  ~PgTransaction();
  PgTransaction(PgTransaction&& other) noexcept;
  PgTransaction(const PgTransaction&) = delete;
  PgTransaction& operator=(const PgTransaction&) = delete;
  PgTransaction& operator=(PgTransaction&&) = delete;
  Result<void> Commit();

 private:
  explicit PgTransaction(PgConnection& connection) : connection_(&connection) {}

  PgConnection* connection_;
  bool open_ = true;
};
