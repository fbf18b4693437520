#include "core/common/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>

namespace {

int OpenLockFile(const QByteArray& name) {
  // Non-blocking: whatever sits under the name (a FIFO put there by hand) never holds the start.
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0644);
  // An flock needs no write access: a lock file that is there but not ours to write still works.
  if (fd < 0) fd = ::open(name.constData(), O_RDONLY | kFlags);
  return fd;
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const QString& folder) {
  const QString absolute = QDir(folder).absolutePath();
  const QByteArray name = QFile::encodeName(QDir(absolute).filePath(QLatin1String(kFileName)));
  const int fd = OpenLockFile(name);
  if (fd < 0) {
    return std::unique_ptr<FolderLock>(new FolderLock(Outcome::kNotNeeded, -1, {}));
  }
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return std::unique_ptr<FolderLock>(new FolderLock(Outcome::kHeld, fd, {}));
  const int error = errno;
  ::close(fd);
  if (error != EWOULDBLOCK) {
    // A file system without locks: the station runs as stations did before the lock.
    return std::unique_ptr<FolderLock>(new FolderLock(Outcome::kNotNeeded, -1, {}));
  }
  return std::unique_ptr<FolderLock>(new FolderLock(
      Outcome::kBusy, -1,
      QStringLiteral("A station is already running in the folder %1. Only one station can run in "
                     "a folder at a time, as both would write the same settings file; this one "
                     "ends without changing anything. Use the station that is running, or close "
                     "it first.")
          .arg(QDir::toNativeSeparators(absolute))));
}

FolderLock::FolderLock(Outcome outcome, int fd, QString message)
    : outcome_(outcome), fd_(fd), message_(std::move(message)) {}

FolderLock::~FolderLock() {
  // Closing the last descriptor of the open file releases the flock.
  if (fd_ >= 0) ::close(fd_);
}
