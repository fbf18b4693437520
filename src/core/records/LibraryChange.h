#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// One change to a shared test library as its notification describes it. The library's trigger
// sends one per added, changed or deleted test, naming the test; what it cannot describe in a
// notification (a whole import, an emptied table, an ID too long for the notification) it sends
// as a reload, and so does any notification this station cannot read (an older library's).
struct LibraryChange {
  enum class Kind { kAdded, kChanged, kDeleted, kReload };

  Kind kind = Kind::kReload;
  int session = 0;             // the server session that made the change
  std::int64_t key = 0;        // the test's generated key ("CmdKey")
  QString id;                  // the test's ID after the change (before it, for a deletion)
  std::optional<QString> was;  // the ID before the change, only when a change renamed the test
};

// The change a notification on the tests' channel describes, sent by session.
LibraryChange ReadLibraryChange(const QByteArray& payload, int session);
