#pragma once

#include <QString>
#include <memory>

// The station folder held by the one station that runs in it: two stations in one folder would
// overwrite each other's settings. The hold is an flock on the folder itself, through a descriptor
// of the directory, which nobody can delete from under a running station; and, for file systems
// that lock no directories, an flock on the file .QuarvelTest.lock in the folder. The system
// releases both when the holding process ends in any way, a crash included; the file stays and
// holds nothing, so it never keeps the next station from starting.
class FolderLock {
 public:
  static constexpr const char* kFileName = ".QuarvelTest.lock";

  enum class Outcome {
    kHeld,      // this station holds the folder until the lock is destroyed
    kBusy,      // another station holds it; the message says so
    kRefused,   // the lock file is a symbolic link, which the station never opens; the message
                // names it
    kNotNeeded  // neither the folder nor a lock file can be locked (the folder cannot be written
                // and its file system locks no directories): no station can change anything in
                // it, so there is nothing to guard
  };

  // Takes the folder for this station, without waiting.
  static std::unique_ptr<FolderLock> Take(const QString& folder);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // kBusy and kRefused: names the folder or file and says why this station cannot run there.
  const QString& Message() const { return message_; }

  // False once the folder the station started in was moved or removed, or something else took
  // its name: the station's files are no longer where it looks for them.
  bool FolderInPlace() const;
  // The folder's path as the station started in it.
  const QString& Folder() const { return folder_; }

 private:
  FolderLock(Outcome outcome, QString folder, int folder_fd, int file_fd, QString message);

  Outcome outcome_;
  QString folder_;
  int folder_fd_;
  int file_fd_;
  QString message_;
};
