#include "core/records/SqliteWatch.h"

#include "core/records/RecordView.h"

SqliteWatch::SqliteWatch(RecordView& view, QObject* parent) : QObject(parent), view_(view) {
  if (const auto count = view_.OthersChangeCount(); count) last_ = *count;
  timer_.setInterval(kPollMs);
  connect(&timer_, &QTimer::timeout, this, &SqliteWatch::Poll);
  timer_.start();
}

bool SqliteWatch::Poll() {
  // A file that cannot be asked now (locked, gone) is asked again at the next poll; the commands
  // report such a file themselves.
  const auto count = view_.OthersChangeCount();
  if (!count || !*count) return false;
  const bool changed = last_ && *last_ != **count;
  last_ = *count;
  if (changed) emit Changed();
  return changed;
}
