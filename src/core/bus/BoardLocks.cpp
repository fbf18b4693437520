#include "core/bus/BoardLocks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <utility>

namespace {

int OpenLockFile(const QByteArray& name) {
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0644);
  // An flock needs no write access: a lock file that is there but not ours to write still works.
  if (fd < 0) fd = ::open(name.constData(), O_RDONLY | kFlags);
  return fd;
}

enum class Try { kTaken, kBusy, kUnlockable };

Try TryLock(int fd) {
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return Try::kTaken;
  return errno == EWOULDBLOCK ? Try::kBusy : Try::kUnlockable;
}

}  // namespace

BoardLocks::BoardLocks(QString folder) : folder_(std::move(folder)) {}

BoardLocks::~BoardLocks() {
  for (const auto& [board, fd] : held_) {
    if (fd >= 0) ::close(fd);
  }
}

QString BoardLocks::FileName(int board) { return QStringLiteral("GpibBoard%1.lock").arg(board); }

bool BoardLocks::Hold(int board, const std::function<bool()>& give_up,
                      const std::function<void()>& waiting) {
  if (Holds(board)) return true;
  const QByteArray name = QFile::encodeName(QDir(folder_).filePath(FileName(board)));
  const int fd = OpenLockFile(name);
  if (fd < 0) {
    held_[board] = -1;
    return true;
  }
  bool told = false;
  for (;;) {
    switch (TryLock(fd)) {
      case Try::kTaken:
        held_[board] = fd;
        return true;
      case Try::kUnlockable:
        ::close(fd);
        held_[board] = -1;
        return true;
      case Try::kBusy:
        break;
    }
    if (!told && waiting) waiting();
    told = true;
    if (give_up && give_up()) {
      ::close(fd);
      return false;
    }
    QThread::msleep(kRetryMs);
  }
}

void BoardLocks::Release(int board) {
  const auto found = held_.find(board);
  if (found == held_.end()) return;
  // Closing the descriptor releases the flock.
  if (found->second >= 0) ::close(found->second);
  held_.erase(found);
}
