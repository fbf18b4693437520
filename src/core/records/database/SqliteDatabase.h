#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "core/common/Result.h"

struct sqlite3;
struct sqlite3_stmt;

// One open connection to an existing SQLite file, opened read-write and shared: other programs
// may use the file at the same time, and a locked file is waited for up to a busy timeout.
// Every failure names the file.
class SqliteDatabase {
 public:
  static constexpr int kBusyTimeoutMs = 3000;

  // Opens the file; never creates it.
  static Result<std::unique_ptr<SqliteDatabase>> Open(const QString& path,
                                                      int busy_timeout_ms = kBusyTimeoutMs);
  // Opens the file for reading only, for a program that must never change it (the web view).
  static Result<std::unique_ptr<SqliteDatabase>> OpenReadOnly(const QString& path,
                                                              int busy_timeout_ms = kBusyTimeoutMs);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase&) = delete;
  SqliteDatabase& operator=(const SqliteDatabase&) = delete;

  sqlite3* Handle() const { return db_; }
  const QString& Path() const { return path_; }
  std::int64_t LastInsertRowid() const;
  int Changes() const;
  void SetBusyTimeout(int milliseconds);
  // Runs SQL that takes no parameters and returns no rows.
  Result<void> Execute(const char* sql, const QString& what) const;

  // "The test database <path> <what>: <engine message>".
  Fault Failure(const QString& what) const;

 private:
  explicit SqliteDatabase(QString path) : path_(std::move(path)) {}
  static Result<std::unique_ptr<SqliteDatabase>> OpenWith(const QString& path, int flags,
                                                          int busy_timeout_ms);

  sqlite3* db_ = nullptr;
  QString path_;
};

// A write transaction of one connection: it takes the write lock at once (BEGIN IMMEDIATE), so
// what is read in it stays true until Commit; rolled back unless committed.
class SqliteWriteTransaction {
 public:
  static Result<SqliteWriteTransaction> Begin(const SqliteDatabase& db);
  ~SqliteWriteTransaction();
  SqliteWriteTransaction(SqliteWriteTransaction&& other) noexcept;
  SqliteWriteTransaction(const SqliteWriteTransaction&) = delete;
  SqliteWriteTransaction& operator=(const SqliteWriteTransaction&) = delete;
  SqliteWriteTransaction& operator=(SqliteWriteTransaction&&) = delete;
  Result<void> Commit();

 private:
  explicit SqliteWriteTransaction(const SqliteDatabase& db) : db_(&db) {}

  const SqliteDatabase* db_;
  bool open_ = true;
};

// A prepared statement of one connection; values are bound, never pasted into the SQL.
class SqliteStatement {
 public:
  static Result<SqliteStatement> Prepare(const SqliteDatabase& db, const char* sql);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement&& other) noexcept;
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;
  SqliteStatement& operator=(SqliteStatement&&) = delete;

  // Binds from index 1; an empty text binds NULL when empty_is_null is set.
  SqliteStatement& Bind(int index, const QString& text, bool empty_is_null = false);
  SqliteStatement& Bind(int index, std::int64_t value);

  // Runs to the next row: true while there is one.
  Result<bool> Step();
  // Runs a statement that returns no rows.
  Result<void> Run();
  // Makes the statement ready to run again; the bound values stay until bound anew.
  void Reset();

  QString Text(int column) const;
  std::int64_t Int64(int column) const;
  bool IsNull(int column) const;

 private:
  SqliteStatement(const SqliteDatabase& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}

  const SqliteDatabase* db_;
  sqlite3_stmt* stmt_ = nullptr;
};
