#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/common/Result.h"
#include "core/records/database/CommandRecord.h"
#include "core/records/history/ChangeHistory.h"

// A test as a store holds it: its record and the store's own key for it (the rowid of an SQLite
// file, the key "CmdKey" of a shared test library), which also gives the stored order.
struct StoredTest {
  std::int64_t key = 0;
  CommandRecord record;
};

// What an import does to a store: tests whose IDs are new are added in file order, tests whose
// fields differ are changed, the rest are left alone; with replace, the tests the file does not
// hold are deleted. A store holding an ID twice is matched by its first test; with replace the
// later ones are deleted, since the file holds that ID once.
struct ImportPlan {
  struct Change {
    StoredTest before;
    CommandRecord after;
  };
  QList<CommandRecord> added;
  QList<Change> changed;
  int unchanged = 0;
  QList<StoredTest> deleted;
  bool replace = false;

  bool ChangesNothing() const { return added.isEmpty() && changed.isEmpty() && deleted.isEmpty(); }
  // "N added, M changed, K unchanged", and ", D deleted" with replace.
  QString Summary() const;
};

ImportPlan PlanImport(const QList<StoredTest>& stored, const QList<CommandRecord>& incoming,
                      bool replace);

// An import confirmed against a count of deletions stops when the store changed meanwhile so that
// it would delete a test the user was not asked about: fails naming the store ("the test
// database /path", "the test library ...") and the test.
Result<void> CheckConfirmedDeletions(const ImportPlan& plan,
                                     const std::optional<QList<StoredTest>>& confirmed_deletions,
                                     const QString& store_name);

// The tests of a station and their change history, whatever store holds them. Every failure
// names the store.
class TableExchange {
 public:
  virtual ~TableExchange() = default;

  // Every test in stored order.
  virtual Result<QList<StoredTest>> ReadAll() const = 0;

  // Plans the import inside one write transaction and applies it there together with its
  // history (recorded as made via `via`). When deletions were confirmed on an earlier plan, a
  // plan that would delete any other test is refused with nothing written; without a list,
  // every deletion the plan makes is taken as confirmed.
  virtual Result<ImportPlan> Import(
      const QList<CommandRecord>& incoming, bool replace, const QString& via,
      const std::optional<QList<StoredTest>>& confirmed_deletions) = 0;

  // The recorded changes, newest first, optionally of one test.
  virtual Result<QList<change_history::Entry>> History(
      const std::optional<QString>& cmd_id) const = 0;
};
