#include "core/records/SqliteTransaction.h"

#include <sqlite3.h>

#include "core/records/SqliteDatabase.h"

SqliteTransaction::SqliteTransaction(const SqliteDatabase& db) : db_(db) {
  if (sqlite3_exec(db_.Handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
    db_.Fail(QStringLiteral("could not be changed"));
  }
  open_ = true;
}

SqliteTransaction::~SqliteTransaction() {
  if (open_) sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
  if (sqlite3_exec(db_.Handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    // A failed COMMIT may leave the transaction open (a busy database): it is rolled back.
    const QString what = QStringLiteral("could not be changed");
    try {
      db_.Fail(what);
    } catch (...) {
      if (sqlite3_get_autocommit(db_.Handle()) == 0) {
        sqlite3_exec(db_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      }
      open_ = false;
      throw;
    }
  }
  open_ = false;
}
