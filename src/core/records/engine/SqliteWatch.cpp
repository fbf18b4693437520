#include "core/records/engine/SqliteWatch.h"

#include <utility>

SqliteWatch::SqliteWatch(WatchRequest request, QObject* parent)
    : ChangeWatch(parent), request_(std::move(request)) {
  if (const auto count = request_.others_change_count(); count) last_ = *count;
  timer_.setInterval(request_.poll);
  connect(&timer_, &QTimer::timeout, this, &SqliteWatch::Poll);
  timer_.start();
}

bool SqliteWatch::Poll() {
  // A file that cannot be asked now (locked, gone) is asked again at the next poll; the commands
  // report such a file themselves.
  const auto count = request_.others_change_count();
  if (!count || !*count) return false;
  const bool changed = last_ && *last_ != **count;
  last_ = *count;
  if (!changed) return false;
  // Made by another program, never by the reader's own session.
  LibraryChange reload;
  reload.session = LibraryChange::kNoSession;
  emit Changed({reload});
  emit Notified(QString());
  return true;
}
