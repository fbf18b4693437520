#include "core/common/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <utility>

namespace {

// Closes the descriptor unless it was handed on.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int OpenLockFile(const QByteArray& name) {
  // Non-blocking: whatever sits under the name (a FIFO put there by hand) never holds the start;
  // never through a link, which could have the station create a file wherever it points.
  constexpr int kFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW;
  int fd = ::open(name.constData(), O_RDWR | O_CREAT | kFlags, 0644);
  // An flock needs no write access: a lock file that is there but not ours to write still works.
  if (fd < 0 && errno != ELOOP) fd = ::open(name.constData(), O_RDONLY | kFlags);
  return fd;
}

enum class Lock { kTaken, kBusy, kUnsupported };

Lock TryLock(int fd) {
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return Lock::kTaken;
  return errno == EWOULDBLOCK ? Lock::kBusy : Lock::kUnsupported;
}

bool IsLink(const QByteArray& name) {
  struct stat info {};
  return ::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

QString BusyMessage(const QString& folder) {
  return QStringLiteral(
             "A station is already running in the folder %1. Only one station can run in "
             "a folder at a time, as both would write the same settings file; this one "
             "ends without changing anything. Use the station that is running, or close "
             "it first.")
      .arg(QDir::toNativeSeparators(folder));
}

}  // namespace

std::unique_ptr<FolderLock> FolderLock::Take(const QString& folder) {
  const QString absolute = QDir(folder).absolutePath();
  auto make = [&absolute](Outcome outcome, int folder_fd, int file_fd, QString message) {
    return std::unique_ptr<FolderLock>(
        new FolderLock(outcome, absolute, folder_fd, file_fd, std::move(message)));
  };
  Descriptor directory(
      ::open(QFile::encodeName(absolute).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const Lock on_folder = directory.get() >= 0 ? TryLock(directory.get()) : Lock::kUnsupported;
  if (on_folder == Lock::kBusy) return make(Outcome::kBusy, -1, -1, BusyMessage(absolute));

  const QByteArray name = QFile::encodeName(QDir(absolute).filePath(QLatin1String(kFileName)));
  Descriptor file(OpenLockFile(name));
  if (file.get() < 0 && IsLink(name)) {
    return make(Outcome::kRefused, -1, -1,
                QStringLiteral("The lock file %1 is a symbolic link. The station writes only "
                               "regular files in its folder and never follows a link there; "
                               "this one ends without changing anything. Remove the link and "
                               "start the station again.")
                    .arg(QDir::toNativeSeparators(QFile::decodeName(name))));
  }
  // A station of an older version holds the file alone.
  const Lock on_file = file.get() >= 0 ? TryLock(file.get()) : Lock::kUnsupported;
  if (on_file == Lock::kBusy) return make(Outcome::kBusy, -1, -1, BusyMessage(absolute));
  if (on_folder == Lock::kUnsupported && on_file == Lock::kUnsupported) {
    // Nothing to lock: the station runs as stations did before the lock.
    return make(Outcome::kNotNeeded, directory.release(), -1, {});
  }
  return make(Outcome::kHeld, directory.release(), file.release(), {});
}

FolderLock::FolderLock(Outcome outcome, QString folder, int folder_fd, int file_fd, QString message)
    : outcome_(outcome),
      folder_(std::move(folder)),
      folder_fd_(folder_fd),
      file_fd_(file_fd),
      message_(std::move(message)) {}

FolderLock::~FolderLock() {
  // Closing the last descriptor of each open file releases its flock.
  if (folder_fd_ >= 0) ::close(folder_fd_);
  if (file_fd_ >= 0) ::close(file_fd_);
}

bool FolderLock::FolderInPlace() const {
  if (folder_fd_ < 0) return true;  // nothing to compare with
  struct stat held {};
  struct stat named {};
  if (::fstat(folder_fd_, &held) != 0) return true;
  if (::stat(QFile::encodeName(folder_).constData(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}
