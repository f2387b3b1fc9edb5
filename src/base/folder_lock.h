// folder_lock.h: a folder kept for one process: an advisory lock on a file inside it, which the
// system lets go when the process ends, however it ends.
// folder_lock_posix.cpp (flock) and folder_lock_windows.cpp (LockFileEx) each supply lockFolder
// and FolderLock::release.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

class FolderLock {
 public:
  // held: this process has the folder; busy: another process has it now; failed: the lock file
  // could not be made or locked (no folder, a file system without locks).
  enum outcome { held, busy, failed };
  static constexpr std::intptr_t none = -1;

  FolderLock() = default;
  FolderLock(outcome o, std::intptr_t handle) : outcome_(o), handle_(handle) {}
  FolderLock(FolderLock&& o) noexcept : outcome_(o.outcome_), handle_(std::exchange(o.handle_, none)) {}
  FolderLock& operator=(FolderLock&& o) noexcept {
    if (this != &o) {
      release();
      outcome_ = o.outcome_;
      handle_ = std::exchange(o.handle_, none);
    }
    return *this;
  }
  ~FolderLock() { release(); }

  outcome state() const { return outcome_; }

 private:
  void release();  // closes the lock file, which lets the lock go

  outcome outcome_ = failed;
  std::intptr_t handle_ = none;  // the lock file: a descriptor, or a HANDLE on Windows
};

// The lock file's name inside a locked folder. It stays there: removing it would let a second
// process lock a new file of the same name while the first still holds the old one.
inline constexpr const char* folderLockName = ".recomp-installer.lock";

// Locks the folder `dir`, which must exist, without waiting. The lock file is not handed down to
// the processes the program starts.
FolderLock lockFolder(const std::string& dir);
