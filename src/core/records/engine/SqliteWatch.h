#pragma once

#include <QTimer>
#include <cstdint>
#include <optional>

#include "core/records/engine/ChangeWatch.h"

// Notices the changes other programs make to a SQLite file (the library tool's import, another
// station on the same file): SQLite sends no notice, so the watch asks the reader's own connection
// every poll whether another connection has committed since. The reader's own stores never count.
// Each change is reported as a reload: the file does not say what changed.
class SqliteWatch : public ChangeWatch {
  Q_OBJECT
 public:
  static constexpr int kPollMs = 1000;

  explicit SqliteWatch(WatchRequest request, QObject* parent = nullptr);

  bool NamesChanges() const override { return false; }
  bool IsUp() const override { return true; }
  void Reconnect() override {}

  // Asks at once, as the timer does: true when another connection has committed since last
  // asked (and Changed has been sent).
  bool Poll();

 private:
  WatchRequest request_;
  QTimer timer_;
  std::optional<std::int64_t> last_;
};
