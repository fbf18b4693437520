#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

#include "core/records/engine/ChangeWatch.h"

class LibraryListener;
class PgInterrupt;

// Listens for the changes any station (or any other program) makes to a shared test library, on a
// connection and a thread of its own: connecting, listening and reading the notifications never
// wait on the thread that made the watch, so a server that is frozen or gone keeps only the
// listener waiting (each of its waits bounded by the connection's own deadlines), and the window
// goes on answering. A lost connection is reported once; Reconnect tries again. Destroying the
// watch stops the listener's waits at once, whatever the server does.
class LibraryWatch : public ChangeWatch {
  Q_OBJECT
 public:
  // Begins to connect and listen at once, on channels (the tests' channel when none is named);
  // Lost follows when the server cannot be reached.
  LibraryWatch(const QString& location, QStringList channels, QObject* parent = nullptr);
  // Stops a connect or statement in progress at once (no Lost follows), then closes the
  // connection and ends the listener's thread.
  ~LibraryWatch() override;
  LibraryWatch(const LibraryWatch&) = delete;
  LibraryWatch& operator=(const LibraryWatch&) = delete;

  bool NamesChanges() const override { return true; }
  bool IsUp() const override { return state_ == State::kUp; }
  void Reconnect() override;

 private:
  friend class LibraryListener;
  enum class State { kConnecting, kUp, kDown };

  // Told by the listener's thread, on this one.
  void TellUp();
  void TellDown(const QString& reason);
  void TellHeard(const QList<LibraryChange>& changes, const QStringList& channels);

  std::shared_ptr<PgInterrupt> interrupt_;  // shared with the listener's connection
  QThread thread_;
  std::unique_ptr<LibraryListener> listener_;  // lives on thread_
  State state_ = State::kConnecting;
  bool was_lost_ = false;
};
