#include "core/records/database/PgConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "core/records/database/PgClientLibrary.h"

namespace {

struct ConninfoOptions {
  PQconninfoOption* options = nullptr;
  ~ConninfoOptions() {
    if (options != nullptr) Pq().PQconninfoFree(options);
  }
};

QString LibpqMessage(const char* message) {
  // libpq's messages end in a line break and may run over several lines, some indented by a tab
  // and some a sentence of their own without a full stop before the break; a message box shows
  // them as one paragraph.
  QString joined;
  for (const QString& raw : QString::fromUtf8(message).split(u'\n')) {
    const QString line = raw.simplified();
    if (line.isEmpty()) continue;
    if (!joined.isEmpty()) {
      const bool sentence_ends = joined.endsWith(u'.') || joined.endsWith(u':') ||
                                 joined.endsWith(u'?') || joined.endsWith(u'!');
      const bool sentence_starts = line.front().isUpper();
      joined += sentence_starts && !sentence_ends ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    joined += line;
  }
  return joined;
}

// The GRANT a statement refused on one of the station's tables needs, for a station role the
// library's owner has not given its rights yet; empty for any other failure (a schema's refusal
// may want USAGE or CREATE, which the message does not tell).
QString MissingGrant(const PgResult& result, const QString& role) {
  const char* state = Pq().PQresultErrorField(result.Handle(), PG_DIAG_SQLSTATE);
  if (state == nullptr || qstrcmp(state, "42501") != 0) return {};
  const QString reason = QString::fromUtf8(Pq().PQresultErrorMessage(result.Handle()));
  // "must be owner of table" is refused as well, and no GRANT gives that.
  if (!reason.contains(QLatin1String("permission denied for table"))) return {};
  const QString quoted_role =
      QStringLiteral("\"%1\"").arg(QString(role).replace(u'"', QStringLiteral("\"\"")));
  if (reason.contains(QLatin1String("CommandsHistory"))) {
    return QStringLiteral("GRANT SELECT, INSERT ON \"CommandsHistory\" TO %1;").arg(quoted_role);
  }
  if (reason.contains(QLatin1String("Commands"))) {
    return QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON \"Commands\" TO %1;")
        .arg(quoted_role);
  }
  return {};
}

using std::chrono::milliseconds;

// How much longer than the server's own time-outs the station waits for an answer.
constexpr milliseconds kAnswerMargin{2000};

enum class Waited { kDone, kTimedOut, kBroken, kStopped };

// What a wait for libpq's socket came to: kDone with the events that came.
struct Ready {
  Waited outcome;
  short events = 0;
};

// Waits until libpq's socket is ready for the events, the wait runs out, or the connection's
// interrupt is triggered.
Ready AwaitSocket(const PgConnection& connection, short events, milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const PgInterrupt* interrupt = connection.Interrupt();
  for (;;) {
    if (connection.IsStopped()) return {Waited::kStopped};
    const int socket = Pq().PQsocket(connection.Handle());
    if (socket < 0) return {Waited::kBroken};
    const auto left =
        std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return {Waited::kTimedOut};
    // poll passes over a negative descriptor: without an interrupt only the socket is watched.
    std::array<pollfd, 2> watched{
        {{socket, events, 0}, {interrupt != nullptr ? interrupt->Fd() : -1, POLLIN, 0}}};
    const int ready = ::poll(watched.data(), watched.size(),
                             static_cast<int>(std::min<long long>(left, 3600000)));
    if (ready > 0 && watched[1].revents != 0) return {Waited::kStopped};
    if (ready > 0) return {Waited::kDone, watched[0].revents};
    if (ready < 0 && errno != EINTR) return {Waited::kBroken};
  }
}

// Sends what libpq still holds of a request, reading what the server sends meanwhile.
Waited Flush(const PgConnection& connection, milliseconds wait) {
  pg_conn* conn = connection.Handle();
  for (;;) {
    const int pending = Pq().PQflush(conn);
    if (pending == 0) return Waited::kDone;
    if (pending < 0) return Waited::kBroken;
    const Ready ready = AwaitSocket(connection, POLLIN | POLLOUT, wait);
    if (ready.outcome != Waited::kDone) return ready.outcome;
    if ((ready.events & POLLIN) != 0 && Pq().PQconsumeInput(conn) == 0) return Waited::kBroken;
  }
}

bool IsCopy(const pg_result* result) {
  const ExecStatusType status = Pq().PQresultStatus(result);
  return status == PGRES_COPY_IN || status == PGRES_COPY_OUT;
}

bool Succeeded(const pg_result* result) {
  const ExecStatusType status = Pq().PQresultStatus(result);
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || IsCopy(result);
}

// Reads the results of the request sent last, each wait bounded: keeps the last one, or the first
// that failed. Stops at the start of a COPY, which waits for its rows to be sent or read.
Waited Collect(const PgConnection& connection, milliseconds wait, PgResult& kept) {
  pg_conn* conn = connection.Handle();
  bool failed = false;
  for (;;) {
    while (Pq().PQisBusy(conn) != 0) {
      const Ready ready = AwaitSocket(connection, POLLIN, wait);
      if (ready.outcome != Waited::kDone) return ready.outcome;
      if (Pq().PQconsumeInput(conn) == 0) return Waited::kBroken;
    }
    pg_result* next = Pq().PQgetResult(conn);
    if (next == nullptr) return Waited::kDone;
    const bool copy = IsCopy(next);
    if (!failed) {
      failed = !Succeeded(next);
      kept = PgResult(next);
    } else {
      Pq().PQclear(next);
    }
    if (copy) return Waited::kDone;
  }
}

}  // namespace

bool IsLibraryLocation(const QString& location) {
  return location.startsWith(QLatin1String("postgresql://")) ||
         location.startsWith(QLatin1String("postgres://"));
}

QString LibraryLocationUser(const QString& location) {
  if (!OpenPgClient()) return {};
  ConninfoOptions parsed;
  parsed.options = Pq().PQconninfoParse(location.toUtf8().constData(), nullptr);
  if (parsed.options == nullptr) return {};
  for (const PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
    if (qstrcmp(option->keyword, "user") == 0 && option->val != nullptr) {
      return QString::fromUtf8(option->val);
    }
  }
  return {};
}

Result<std::optional<bool>> KeyValueConnectionHoldsPassword(const QString& location) {
  // libpq reads a text with an "=" that names only its own keywords as a connection string; a
  // file name with an "=" in it is refused by libpq for its unknown keyword and stays a file.
  if (IsLibraryLocation(location) || !location.contains(QLatin1Char('='))) {
    return std::optional<bool>();
  }
  RETURN_IF_FAILED(OpenPgClient());
  char* error = nullptr;
  ConninfoOptions parsed;
  parsed.options = Pq().PQconninfoParse(location.toUtf8().constData(), &error);
  Pq().PQfreemem(error);
  if (parsed.options == nullptr) return std::optional<bool>();
  bool password = false;
  for (const PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
    password = password || (qstrcmp(option->keyword, "password") == 0 && option->val != nullptr);
  }
  return std::optional<bool>(password);
}

Result<void> CheckLibraryLocation(const QString& location) {
  RETURN_IF_FAILED(OpenPgClient());
  char* error = nullptr;
  ConninfoOptions parsed;
  parsed.options = Pq().PQconninfoParse(location.toUtf8().constData(), &error);
  if (parsed.options == nullptr) {
    const QString reason = error != nullptr ? LibpqMessage(error) : QStringLiteral("out of memory");
    Pq().PQfreemem(error);
    return Fault{QStringLiteral("The test library address in CommandsPos.ini cannot be read: %1.")
                     .arg(reason)};
  }
  for (const PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
    if (qstrcmp(option->keyword, "password") == 0 && option->val != nullptr) {
      return Fault{QStringLiteral(
          "The test library address in CommandsPos.ini holds a password. A station keeps no "
          "password in its own files: remove it from the address, and put it in the password "
          "file ~/.pgpass of the user who runs the station (or the file that PGPASSFILE names), "
          "or in a connection service file (~/.pg_service.conf or PGSERVICEFILE).")};
    }
  }
  return {};
}

PgResult::~PgResult() {
  if (result_ != nullptr) Pq().PQclear(result_);
}

PgResult::PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }

PgResult& PgResult::operator=(PgResult&& other) noexcept {
  if (this != &other) {
    if (result_ != nullptr) Pq().PQclear(result_);
    result_ = std::exchange(other.result_, nullptr);
  }
  return *this;
}

int PgResult::Rows() const { return Pq().PQntuples(result_); }

int PgResult::Affected() const { return QByteArray(Pq().PQcmdTuples(result_)).toInt(); }

QString PgResult::Text(int row, int column) const {
  return QString::fromUtf8(Pq().PQgetvalue(result_, row, column),
                           Pq().PQgetlength(result_, row, column));
}

bool PgResult::IsNull(int row, int column) const {
  return Pq().PQgetisnull(result_, row, column) != 0;
}

std::int64_t PgResult::Int64(int row, int column) const {
  return QByteArray(Pq().PQgetvalue(result_, row, column)).toLongLong();
}

PgInterrupt::PgInterrupt() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PgInterrupt::~PgInterrupt() {
  if (fd_ >= 0) ::close(fd_);
}

void PgInterrupt::Trigger() {
  triggered_ = true;
  if (fd_ < 0) return;
  // Never read back: the descriptor stays ready for every later wait. A counter already at its
  // limit (EAGAIN) is ready all the same.
  const std::uint64_t one = 1;
  while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

PgConnection::PgConnection(QString location, bool listen, QString role,
                           std::shared_ptr<const PgInterrupt> interrupt)
    : location_(std::move(location)),
      listen_(listen),
      role_(std::move(role)),
      interrupt_(std::move(interrupt)) {}

Result<std::unique_ptr<PgConnection>> PgConnection::Open(
    const QString& location, bool listen, std::shared_ptr<const PgInterrupt> interrupt) {
  std::unique_ptr<PgConnection> connection(
      new PgConnection(location, listen, QString(), std::move(interrupt)));
  RETURN_IF_FAILED(connection->Connect());
  return connection;
}

Result<std::unique_ptr<PgConnection>> PgConnection::Open(const QString& location,
                                                         const QString& role) {
  std::unique_ptr<PgConnection> connection(new PgConnection(location, false, role, nullptr));
  RETURN_IF_FAILED(connection->Connect());
  return connection;
}

Result<std::shared_ptr<PgConnection>> PgConnectionPool::Open(const QString& location) {
  if (const auto failed = failed_ahead_.find(location); failed != failed_ahead_.end()) {
    Fault failure = std::move(failed->second);
    failed_ahead_.erase(failed);
    return failure;
  }
  // Kept only while someone holds the connection: the last holder gone, the connection closes.
  if (std::shared_ptr<PgConnection> held = open_[location].lock()) return held;
  ASSIGN_OR_RETURN(std::unique_ptr<PgConnection> made, PgConnection::Open(location));
  std::shared_ptr<PgConnection> shared = std::move(made);
  open_[location] = shared;
  return shared;
}

void PgConnectionPool::OpenAhead(const QString& location) {
  Result<std::shared_ptr<PgConnection>> opened = Open(location);
  if (opened) {
    ahead_ = std::move(opened).Value();
  } else {
    failed_ahead_.insert_or_assign(location, opened.Failure());
  }
}

PgConnection::~PgConnection() {
  if (conn_ != nullptr) Pq().PQfinish(conn_);
}

Result<void> PgConnection::Connect() {
  RETURN_IF_FAILED(OpenPgClient());
  if (IsStopped()) return Stopped(QStringLiteral("cannot be reached"));
  if (conn_ != nullptr) Pq().PQfinish(conn_);
  conn_ = nullptr;
  const QByteArray address = location_.toUtf8();
  const QByteArray connect_timeout = QByteArray::number(kConnectTimeoutSeconds);
  const QByteArray options = "-c statement_timeout=" + QByteArray::number(kStatementTimeoutMs);
  // The station's settings come first, so that the address may set its own.
  std::vector<const char*> keys{"connect_timeout", "options", "application_name",
                                "tcp_user_timeout"};
  std::vector<const char*> values{connect_timeout.constData(), options.constData(), "quarvel-test",
                                  "5000"};
  if (listen_) {
    for (const char* key :
         {"keepalives", "keepalives_idle", "keepalives_interval", "keepalives_count"}) {
      keys.push_back(key);
    }
    for (const char* value : {"1", "10", "5", "3"}) values.push_back(value);
  }
  keys.push_back("dbname");
  values.push_back(address.constData());
  const QByteArray role = role_.toUtf8();
  if (!role_.isEmpty()) {
    keys.push_back("user");
    values.push_back(role.constData());
  }
  keys.push_back(nullptr);
  values.push_back(nullptr);
  conn_ = Pq().PQconnectStartParams(keys.data(), values.data(), 1);
  if (conn_ == nullptr) return Fault{QStringLiteral("Out of memory.")};
  // The server's notices ("already exists, skipping") are for people at a console, not for a
  // station's standard error.
  Pq().PQsetNoticeProcessor(
      conn_, [](void*, const char*) {}, nullptr);
  // The log-in step by step, each wait bounded: libpq's connect_timeout is the server's to meet,
  // and a server that accepts the connection but is frozen never would.
  const milliseconds wait = std::chrono::seconds(kConnectTimeoutSeconds) + kAnswerMargin;
  for (PostgresPollingStatusType polled = PGRES_POLLING_WRITING; polled != PGRES_POLLING_OK;) {
    if (polled == PGRES_POLLING_FAILED || Pq().PQstatus(conn_) == CONNECTION_BAD) {
      return Failure(QStringLiteral("cannot be reached"));
    }
    const Ready ready =
        AwaitSocket(*this, polled == PGRES_POLLING_READING ? POLLIN : POLLOUT, wait);
    if (ready.outcome == Waited::kTimedOut) return Abandon(QStringLiteral("cannot be reached"));
    if (ready.outcome == Waited::kStopped) return Stopped(QStringLiteral("cannot be reached"));
    if (ready.outcome != Waited::kDone) return Failure(QStringLiteral("cannot be reached"));
    polled = Pq().PQconnectPoll(conn_);
  }
  if (Pq().PQsetnonblocking(conn_, 1) != 0) return Failure(QStringLiteral("cannot be reached"));
  return ApplySessionSettings();
}

milliseconds PgConnection::AnswerWait() const {
  return std::max(milliseconds(kStatementTimeoutMs), lock_wait_.value_or(milliseconds(0))) +
         kAnswerMargin;
}

Fault PgConnection::Abandon(const QString& what) {
  Fault fault{
      QStringLiteral("The test %1 %2: the server did not answer within %3 s, so the station "
                     "stopped waiting and dropped its connection (the server may be stopped or "
                     "overloaded).")
          .arg(Name(), what)
          .arg(static_cast<double>(AnswerWait().count()) / 1000.0)};
  if (conn_ != nullptr) {
    // The cancel request waits for the server to close its end, which a frozen server never does:
    // it is sent from a thread of its own, which owns the request and ends when it is answered.
    if (PGcancel* cancel = Pq().PQgetCancel(conn_)) {
      std::thread([cancel] {
        std::array<char, 256> error{};
        Pq().PQcancel(cancel, error.data(), static_cast<int>(error.size()));
        Pq().PQfreeCancel(cancel);
      }).detach();
    }
    Pq().PQfinish(conn_);
    conn_ = nullptr;
  }
  return fault;
}

Fault PgConnection::Stopped(const QString& what) {
  Fault fault{
      QStringLiteral("The test %1 %2: the station stopped its connection.").arg(Name(), what)};
  if (conn_ != nullptr) Pq().PQfinish(conn_);
  conn_ = nullptr;
  return fault;
}

Result<void> PgConnection::ApplySessionSettings() {
  if (!lock_wait_) return {};
  const QString sql = QStringLiteral("SET lock_timeout = %1").arg(lock_wait_->count());
  RETURN_IF_FAILED(Exec(sql.toLatin1().constData(), {}, "could not be set up"));
  return {};
}

QString PgConnection::Name() const {
  const char* db = conn_ != nullptr ? Pq().PQdb(conn_) : nullptr;
  const char* host = conn_ != nullptr ? Pq().PQhost(conn_) : nullptr;
  const char* port = conn_ != nullptr ? Pq().PQport(conn_) : nullptr;
  // A connection given up on: the names as the location gives them.
  ConninfoOptions parsed;
  if (conn_ == nullptr) {
    parsed.options = Pq().PQconninfoParse(location_.toUtf8().constData(), nullptr);
    for (const PQconninfoOption* option = parsed.options;
         option != nullptr && option->keyword != nullptr; ++option) {
      if (qstrcmp(option->keyword, "dbname") == 0) db = option->val;
      if (qstrcmp(option->keyword, "host") == 0) host = option->val;
      if (qstrcmp(option->keyword, "port") == 0) port = option->val;
    }
  }
  const auto text = [](const char* value) {
    return value != nullptr && *value != '\0' ? QString::fromUtf8(value) : QStringLiteral("?");
  };
  return QStringLiteral("library %1 on server %2, port %3").arg(text(db), text(host), text(port));
}

int PgConnection::SessionId() const { return conn_ != nullptr ? Pq().PQbackendPID(conn_) : 0; }

bool PgConnection::IsUp() const {
  return conn_ != nullptr && Pq().PQstatus(conn_) == CONNECTION_OK;
}

Fault PgConnection::Failure(const QString& what) const {
  const QString reason =
      conn_ != nullptr ? LibpqMessage(Pq().PQerrorMessage(conn_)) : QStringLiteral("no connection");
  return Fault{QStringLiteral("The test %1 %2: %3").arg(Name(), what, reason)};
}

Result<void> PgConnection::EnsureUp() {
  if (IsUp()) return {};
  return Connect();
}

template <typename Request>
Result<PgResult> PgConnection::Attempt(const Request& send_and_read, const char* what) {
  // A connection the server dropped (a restart) is only noticed by the next statement. Outside a
  // transaction that statement is simply run again on a new connection; inside one, the
  // transaction is gone and the failure stands.
  const bool may_run_again = Pq().PQtransactionStatus(conn_) == PQTRANS_IDLE;
  PgResult result(nullptr);
  Waited waited = send_and_read(result);
  if (waited == Waited::kTimedOut) return Abandon(QString::fromLatin1(what));
  if (waited == Waited::kStopped) return Stopped(QString::fromLatin1(what));
  if ((waited != Waited::kDone || !Succeeded(result.Handle())) && !IsUp() && may_run_again) {
    const Result<void> again = Connect();
    if (!again && conn_ == nullptr) return Fault{again.Error()};  // given up on at the log-in
    if (again) {
      result = PgResult(nullptr);
      waited = send_and_read(result);
      if (waited == Waited::kTimedOut) return Abandon(QString::fromLatin1(what));
      if (waited == Waited::kStopped) return Stopped(QString::fromLatin1(what));
    }
  }
  if (waited != Waited::kDone || !Succeeded(result.Handle()) || IsCopy(result.Handle())) {
    Fault failure = Failure(IsUp() ? QString::fromLatin1(what) : QStringLiteral("was lost"));
    const QString grant = MissingGrant(result, QString::fromUtf8(Pq().PQuser(conn_)));
    if (!grant.isEmpty()) {
      if (!failure.message.endsWith(u'.')) failure.message += u'.';
      failure.message += QStringLiteral(
                             " The role %1 lacks a right that the library's owner gives it on "
                             "the server: %2")
                             .arg(QString::fromUtf8(Pq().PQuser(conn_)), grant);
    }
    return failure;
  }
  return result;
}

Result<PgResult> PgConnection::Exec(const char* sql, const std::vector<PgValue>& values,
                                    const char* what) {
  if (IsStopped()) return Stopped(QString::fromLatin1(what));
  RETURN_IF_FAILED(EnsureUp());
  std::vector<QByteArray> texts;
  texts.reserve(values.size());
  std::vector<const char*> pointers;
  for (const PgValue& value : values) {
    if (value) {
      texts.push_back(value->toUtf8());
      pointers.push_back(texts.back().constData());
    } else {
      pointers.push_back(nullptr);
    }
  }
  // Sent and answered step by step, each wait bounded (see AnswerWait).
  return Attempt(
      [&](PgResult& result) {
        if (Pq().PQsendQueryParams(conn_, sql, static_cast<int>(pointers.size()), nullptr,
                                   pointers.data(), nullptr, nullptr, 0) == 0) {
          return Waited::kBroken;
        }
        const Waited sent = Flush(*this, AnswerWait());
        return sent == Waited::kDone ? Collect(*this, AnswerWait(), result) : sent;
      },
      what);
}

namespace {

// A value as COPY's text format writes it, read back: "\N" alone is no value, and a backslash
// stands before each character that the format escapes.
QString FromCopyText(const char* text, int length) {
  if (length == 2 && text[0] == '\\' && text[1] == 'N') return {};
  if (std::memchr(text, '\\', static_cast<std::size_t>(length)) == nullptr) {
    return QString::fromUtf8(text, length);
  }
  QByteArray plain;
  plain.reserve(length);
  for (int i = 0; i < length; ++i) {
    if (text[i] != '\\' || i + 1 == length) {
      plain += text[i];
      continue;
    }
    switch (const char escaped = text[++i]) {
      case 'b':
        plain += '\b';
        break;
      case 'f':
        plain += '\f';
        break;
      case 'n':
        plain += '\n';
        break;
      case 'r':
        plain += '\r';
        break;
      case 't':
        plain += '\t';
        break;
      case 'v':
        plain += '\v';
        break;
      default:
        plain += escaped;
    }
  }
  return QString::fromUtf8(plain);
}

// Takes the rows of a COPY ... TO STDOUT as they come, each wait bounded, until the copy ends.
Waited ReadCopiedColumn(const PgConnection& connection, milliseconds wait, QStringList& values) {
  pg_conn* conn = connection.Handle();
  for (;;) {
    char* row = nullptr;
    const int length = Pq().PQgetCopyData(conn, &row, 1);
    if (length > 0) {
      // A row is the one value and its line end.
      values.append(FromCopyText(row, length - 1));
      Pq().PQfreemem(row);
    } else if (length == 0) {
      const Ready ready = AwaitSocket(connection, POLLIN, wait);
      if (ready.outcome != Waited::kDone) return ready.outcome;
      if (Pq().PQconsumeInput(conn) == 0) return Waited::kBroken;
    } else {
      return length == -1 ? Waited::kDone : Waited::kBroken;
    }
  }
}

}  // namespace

Result<QStringList> PgConnection::CopyColumn(const char* query, const char* what) {
  if (IsStopped()) return Stopped(QString::fromLatin1(what));
  RETURN_IF_FAILED(EnsureUp());
  const QByteArray sql = QByteArrayLiteral("COPY (") + query + ") TO STDOUT";
  QStringList values;
  RETURN_IF_FAILED(Attempt(
      [&](PgResult& result) {
        values.clear();
        if (Pq().PQsendQuery(conn_, sql.constData()) == 0) return Waited::kBroken;
        Waited waited = Flush(*this, AnswerWait());
        if (waited == Waited::kDone) waited = Collect(*this, AnswerWait(), result);
        // A statement refused at once has its reason in the result.
        if (waited != Waited::kDone || Pq().PQresultStatus(result.Handle()) != PGRES_COPY_OUT) {
          return waited;
        }
        waited = ReadCopiedColumn(*this, AnswerWait(), values);
        // The copy's end says whether it went through (a server that failed halfway says why).
        if (waited == Waited::kDone) {
          result = PgResult(nullptr);
          waited = Collect(*this, AnswerWait(), result);
        }
        return waited;
      },
      what));
  return values;
}

Result<void> PgConnection::SetLockWait(std::chrono::milliseconds wait) {
  lock_wait_ = wait;
  if (IsUp()) return ApplySessionSettings();
  return {};
}

Result<void> ExecRows(PgConnection& connection, const QByteArray& head,
                      const std::vector<const char*>& columns, const std::vector<PgValue>& values,
                      const QByteArray& tail, const char* what) {
  // The protocol counts parameters in 16 bits.
  constexpr std::size_t kMostParameters = 60000;
  const std::size_t width = columns.size();
  const std::size_t rows_per_statement = kMostParameters / width;
  for (std::size_t first = 0; first < values.size(); first += rows_per_statement * width) {
    const std::size_t end = std::min(values.size(), first + rows_per_statement * width);
    QByteArray sql = head + " VALUES ";
    for (std::size_t index = first; index < end; index += width) {
      if (index > first) sql += ", ";
      sql += '(';
      for (std::size_t column = 0; column < width; ++column) {
        if (column > 0) sql += ", ";
        const std::size_t parameter = index - first + column + 1;
        sql += '$' + QByteArray::number(static_cast<qulonglong>(parameter)) + columns[column];
      }
      sql += ')';
    }
    sql += tail;
    RETURN_IF_FAILED(
        connection.Exec(sql.constData(),
                        std::vector<PgValue>(values.begin() + static_cast<std::ptrdiff_t>(first),
                                             values.begin() + static_cast<std::ptrdiff_t>(end)),
                        what));
  }
  return {};
}

namespace {

// A value in COPY's text format: the backslash and the characters that end a field or a row are
// written as backslash sequences.
void AppendCopyText(QByteArray& data, const QByteArray& text) {
  for (const char c : text) {
    switch (c) {
      case '\\':
        data += "\\\\";
        break;
      case '\t':
        data += "\\t";
        break;
      case '\n':
        data += "\\n";
        break;
      case '\r':
        data += "\\r";
        break;
      default:
        data += c;
    }
  }
}

}  // namespace

Result<void> CopyRows(PgConnection& connection, const QByteArray& target, std::size_t width,
                      const std::vector<PgValue>& values, const char* what) {
  if (values.empty()) return {};
  RETURN_IF_FAILED(connection.EnsureUp());
  pg_conn* conn = connection.Handle();
  const milliseconds wait = connection.AnswerWait();
  const QString failed = QString::fromLatin1(what);
  const QByteArray sql = "COPY " + target + " FROM STDIN";
  PgResult started(nullptr);
  if (Pq().PQsendQuery(conn, sql.constData()) == 0) return connection.Failure(failed);
  Waited waited = Flush(connection, wait);
  if (waited == Waited::kDone) waited = Collect(connection, wait, started);
  if (waited == Waited::kTimedOut) return connection.Abandon(failed);
  if (waited == Waited::kStopped) return connection.Stopped(failed);
  if (waited != Waited::kDone || Pq().PQresultStatus(started.Handle()) != PGRES_COPY_IN) {
    return connection.Failure(failed);
  }
  // Sent in pieces of about a megabyte, so that the rows are never held twice over.
  constexpr qsizetype kPiece = qsizetype{1} << 20;
  QByteArray data;
  data.reserve(kPiece + 4096);
  // A piece libpq cannot take yet waits, bounded, until the server reads.
  const auto send = [&] {
    for (;;) {
      const int taken = Pq().PQputCopyData(conn, data.constData(), static_cast<int>(data.size()));
      if (taken < 0) return Waited::kBroken;
      if (taken == 1) break;
      const Ready ready = AwaitSocket(connection, POLLOUT, wait);
      if (ready.outcome != Waited::kDone) return ready.outcome;
    }
    data.clear();
    return Waited::kDone;
  };
  waited = Waited::kDone;
  for (std::size_t i = 0; i < values.size() && waited == Waited::kDone; ++i) {
    if (values[i]) {
      AppendCopyText(data, values[i]->toUtf8());
    } else {
      data += "\\N";
    }
    data += (i + 1) % width == 0 ? '\n' : '\t';
    if (data.size() >= kPiece) waited = send();
  }
  if (waited == Waited::kDone && !data.isEmpty()) waited = send();
  if (waited == Waited::kTimedOut) return connection.Abandon(failed);
  if (waited == Waited::kStopped) return connection.Stopped(failed);
  // A send that failed ends the copy with an error, so that the server takes none of the rows.
  const bool sent = waited == Waited::kDone;
  for (int ended = 0; ended == 0;) {
    ended = Pq().PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent");
    if (ended < 0) return connection.Failure(failed);
    if (ended != 0) break;
    const Waited ready = AwaitSocket(connection, POLLOUT, wait).outcome;
    if (ready == Waited::kStopped) return connection.Stopped(failed);
    if (ready != Waited::kDone) return connection.Abandon(failed);
  }
  PgResult copied(nullptr);
  waited = Flush(connection, wait);
  if (waited == Waited::kDone) waited = Collect(connection, wait, copied);
  if (waited == Waited::kTimedOut) return connection.Abandon(failed);
  if (waited == Waited::kStopped) return connection.Stopped(failed);
  if (!sent || waited != Waited::kDone ||
      Pq().PQresultStatus(copied.Handle()) != PGRES_COMMAND_OK) {
    return connection.Failure(failed);
  }
  return {};
}

Result<PgTransaction> PgTransaction::Begin(PgConnection& connection) {
  RETURN_IF_FAILED(connection.Exec("BEGIN", {}, "could not be changed"));
  return PgTransaction(connection);
}

PgTransaction::PgTransaction(PgTransaction&& other) noexcept
    : connection_(other.connection_), open_(std::exchange(other.open_, false)) {}

PgTransaction::~PgTransaction() {
  // Within the connection's deadlines; a connection given up on has lost the transaction anyway.
  if (open_ && connection_->IsUp()) {
    const Result<PgResult> rolled_back = connection_->Exec("ROLLBACK", {}, "could not be changed");
    Q_UNUSED(rolled_back);
  }
}

Result<void> PgTransaction::Commit() {
  RETURN_IF_FAILED(connection_->Exec("COMMIT", {}, "could not be changed"));
  open_ = false;
  return {};
}
