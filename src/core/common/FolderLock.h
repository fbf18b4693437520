#pragma once

#include <QString>
#include <memory>

// The station folder held by the one station that runs in it: two stations in one folder would
// overwrite each other's settings. The hold is an flock on the file .QuarvelTest.lock in the
// folder, which the system releases when the holding process ends in any way, a crash included;
// the file itself stays and holds nothing, so it never keeps the next station from starting.
class FolderLock {
 public:
  static constexpr const char* kFileName = ".QuarvelTest.lock";

  enum class Outcome {
    kHeld,      // this station holds the folder until the lock is destroyed
    kBusy,      // another station holds it; the message says so
    kNotNeeded  // the folder cannot be written (no lock file can be made there): no station can
                // change anything in it, so there is nothing to guard
  };

  // Takes the folder for this station, without waiting.
  static std::unique_ptr<FolderLock> Take(const QString& folder);

  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  Outcome outcome() const { return outcome_; }
  // kBusy: names the folder and says why this station cannot run there.
  const QString& Message() const { return message_; }

 private:
  FolderLock(Outcome outcome, int fd, QString message);

  Outcome outcome_;
  int fd_;
  QString message_;
};
