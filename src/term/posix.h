// posix.h: what the runner's Linux files share: owned descriptors, the program lookup, exit codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "base/error.h"

namespace term {

// An owned file descriptor, closed once.
class FileDesc {
 public:
  FileDesc() = default;
  explicit FileDesc(int fd) : fd_(fd) {}
  FileDesc(FileDesc&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  FileDesc& operator=(FileDesc&& o) noexcept {
    if (this != &o) reset(std::exchange(o.fd_, -1));
    return *this;
  }
  ~FileDesc() { reset(); }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset(int fd = -1);

 private:
  int fd_ = -1;
};

// The text of the current errno after "what: ".
Error sysError(const std::string& what);
Error sysError(const std::string& what, int err);

// The full path of the program `name` that is to run in `dir`: a name with a "/" is taken as a
// path, a relative one from `dir` (the current folder when `dir` is empty); other names are
// looked up in the absolute folders of PATH. A relative PATH entry would find programs in the
// current folder and is passed over.
Result<std::filesystem::path> lookPath(const std::string& name, const std::filesystem::path& dir);

// A pidfd for `pid` (-1 and errno on failure), and a signal sent through one. The process it
// names cannot be confused with a later one that gets the same pid.
int pidOpen(int pid);
int pidSignal(int pidfd, int sig);

// The exit code of a wait status: the program's own code, or 128 plus the signal that ended it,
// as a shell reports it.
std::int64_t exitCode(int status);

// Stops the tree of `pid` as Kill does, leaving out the process `keep` (0: none); how many
// processes it stopped.
std::size_t stopTree(int pid, int keep);

}  // namespace term
