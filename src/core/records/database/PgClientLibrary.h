#pragma once

#include <libpq-fe.h>

#include <QByteArray>
#include <QString>

#include "core/common/Result.h"

// The calls the station makes into libpq, each by its own name.
#define QUARVEL_PG_CLIENT_CALLS(CALL) \
  CALL(PQbackendPID)                  \
  CALL(PQcancel)                      \
  CALL(PQclear)                       \
  CALL(PQcmdTuples)                   \
  CALL(PQconnectPoll)                 \
  CALL(PQconnectStartParams)          \
  CALL(PQconnectdb)                   \
  CALL(PQconninfoFree)                \
  CALL(PQconninfoParse)               \
  CALL(PQconsumeInput)                \
  CALL(PQdb)                          \
  CALL(PQerrorMessage)                \
  CALL(PQexec)                        \
  CALL(PQfinish)                      \
  CALL(PQflush)                       \
  CALL(PQfreeCancel)                  \
  CALL(PQfreemem)                     \
  CALL(PQgetCancel)                   \
  CALL(PQgetCopyData)                 \
  CALL(PQgetResult)                   \
  CALL(PQgetisnull)                   \
  CALL(PQgetlength)                   \
  CALL(PQgetvalue)                    \
  CALL(PQhost)                        \
  CALL(PQisBusy)                      \
  CALL(PQnotifies)                    \
  CALL(PQntuples)                     \
  CALL(PQport)                        \
  CALL(PQputCopyData)                 \
  CALL(PQputCopyEnd)                  \
  CALL(PQresultErrorField)            \
  CALL(PQresultErrorMessage)          \
  CALL(PQresultStatus)                \
  CALL(PQsendQuery)                   \
  CALL(PQsendQueryParams)             \
  CALL(PQsetNoticeProcessor)          \
  CALL(PQsetnonblocking)              \
  CALL(PQsocket)                      \
  CALL(PQstatus)                      \
  CALL(PQtransactionStatus)           \
  CALL(PQuser)

// The PostgreSQL client library, libpq, opened at run time with the dynamic loader when the
// station first reaches a test library. Linked, it would be loaded at every start, with the twenty
// libraries it brings (TLS, Kerberos, LDAP, SASL...): about a third more start-up time and memory
// for a station on a SQLite file, which never calls it. The calls keep libpq's names and the types
// of libpq's own header, so that a call that does not match the library fails to compile.
class PgClientLibrary {
 public:
  // The library's name as the loader finds it: libpq's interface has kept this major version
  // since PostgreSQL 8.1.
  static constexpr const char* kFileName = "libpq.so.5";

  explicit PgClientLibrary(QByteArray file_name);
  // The library stays loaded: libpq keeps state for the process (its SSL set-up, its thread
  // locks) that an unload would leave dangling.
  ~PgClientLibrary() = default;
  PgClientLibrary(const PgClientLibrary&) = delete;
  PgClientLibrary& operator=(const PgClientLibrary&) = delete;

  // Opens the library and finds every call; on failure the library is left closed and the fault
  // names the library and the loader's reason.
  Result<void> Open();

// NOLINTNEXTLINE(bugprone-macro-parentheses): the argument is the member's name it declares.
#define QUARVEL_PG_CLIENT_POINTER(name) decltype(&::name) name = nullptr;
  QUARVEL_PG_CLIENT_CALLS(QUARVEL_PG_CLIENT_POINTER)
#undef QUARVEL_PG_CLIENT_POINTER

 private:
  QByteArray file_name_;
  void* handle_ = nullptr;
};

// Opens the process's client library on the first call, from any thread, once; every later call
// gives the same outcome.
Result<void> OpenPgClient();
// The process's client library; only after OpenPgClient succeeded.
const PgClientLibrary& Pq();
