#pragma once

#include <QString>
#include <functional>
#include <map>

// One program on a board at a time: calls of two programs on one board (a station's Load Test,
// a bus tool's command) must never interleave. Each board has a lock file in the station folder,
// GpibBoardN.lock, held with flock by the program whose calls are on the board; the system
// releases it when that program ends in any way, and the file is never removed and holds nothing.
// A folder where no lock file can be made (read-only) cannot be changed by anyone, and a file
// system without locks is used as before the locks: both run unlocked.
//
// Used on one thread (the bus worker, or a command line's main thread).
class BoardLocks {
 public:
  // How often a wait for a lock held by another program looks again.
  static constexpr int kRetryMs = 10;

  explicit BoardLocks(QString folder);
  ~BoardLocks();
  BoardLocks(const BoardLocks&) = delete;
  BoardLocks& operator=(const BoardLocks&) = delete;

  // "GpibBoard0.lock"
  static QString FileName(int board);

  // Takes the board's lock, waiting while another program holds it. `waiting` is called once,
  // when the wait begins; `give_up` is asked at every retry and ends the wait (false is then
  // returned, the lock not held). Holding it already is holding it.
  bool Hold(int board, const std::function<bool()>& give_up = {},
            const std::function<void()>& waiting = {});
  void Release(int board);
  bool Holds(int board) const { return held_.count(board) != 0; }

 private:
  QString folder_;
  std::map<int, int> held_;  // board -> descriptor of its lock file; -1 for one held unlocked
};
