#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// One change to a shared test library as its notification describes it. The library's trigger
// sends one per added, changed or deleted test, naming the test; an import sends one for all its
// tests, naming its rows of the change history. What cannot be described so (an emptied table,
// an ID too long for the notification, an import where the history cannot tell) is sent as a
// reload, and so is read any notification this station cannot read (an older library's).
struct LibraryChange {
  // kImported: many tests at once (an import), named by the rows of the library's change history
  // it wrote, from history_from to history_to.
  enum class Kind { kAdded, kChanged, kDeleted, kImported, kReload };

  // The session of a change that no server session made (a SQLite file's).
  static constexpr int kNoSession = -1;

  Kind kind = Kind::kReload;
  int session = 0;             // the server session that made the change
  std::int64_t key = 0;        // the test's generated key ("CmdKey")
  QString id;                  // the test's ID after the change (before it, for a deletion)
  std::optional<QString> was;  // the ID before the change, only when a change renamed the test
  std::int64_t history_from = 0;
  std::int64_t history_to = 0;
};

// The change a notification on the tests' channel describes, sent by session.
LibraryChange ReadLibraryChange(const QByteArray& payload, int session);
