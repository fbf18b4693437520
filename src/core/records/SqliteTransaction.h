#pragma once

class SqliteDatabase;

// One write transaction on a connection, begun IMMEDIATE so that the write lock is held from the
// first read on: what the transaction reads is what it changes. Anything not committed is rolled
// back when the transaction ends, so a failure part-way leaves the database as it was.
class SqliteTransaction {
 public:
  explicit SqliteTransaction(const SqliteDatabase& db);
  ~SqliteTransaction();
  SqliteTransaction(const SqliteTransaction&) = delete;
  SqliteTransaction& operator=(const SqliteTransaction&) = delete;

  // Throws StoreError naming the database when the commit fails; the transaction is then rolled
  // back.
  void Commit();

 private:
  const SqliteDatabase& db_;
  bool open_ = false;
};
