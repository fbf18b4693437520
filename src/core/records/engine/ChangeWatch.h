#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/common/Result.h"
#include "core/records/LibraryChange.h"

// Tells whoever shows a store (a station, the web view) of the changes other programs make to it,
// as its engine can: a shared library names each change in a notification, a SQLite file only
// counts its commits, so each of its changes reads as a reload. Everything of a watch runs off the
// caller's thread or takes no time there: a server that is frozen or gone never holds the window.
class ChangeWatch : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Whether each change is named; else every change is a reload of everything shown.
  virtual bool NamesChanges() const = 0;
  // Whether changes are heard now.
  virtual bool IsUp() const = 0;
  // After a loss: begins to listen again and returns at once; Restored follows once changes are
  // heard again, and Lost when the store still cannot be reached. Changes made meanwhile were not
  // heard: whoever shows the store reads it anew at Restored.
  virtual void Reconnect() = 0;

 signals:
  // The tests changed: what each change of a burst describes, in the order they were made.
  void Changed(const QList<LibraryChange>& changes);
  // Something changed on this channel (once per burst and channel); an empty channel when the
  // store cannot say what (a SQLite file).
  void Notified(const QString& channel);
  // Changes are no longer heard, until Reconnect.
  void Lost(const QString& reason);
  // Changes are heard again after a loss.
  void Restored();
};

// What a watch asks the store and listens for.
struct WatchRequest {
  // How many commits other connections have made to a SQLite file, asked on the reader's own
  // connection (CommandsTable::OthersChangeCount): none when it cannot tell.
  std::function<Result<std::optional<std::int64_t>>()> others_change_count;
  // How often a SQLite file is asked.
  std::chrono::milliseconds poll{1000};
  // The library's channels; the tests' channel when none is named.
  QStringList channels;
};
