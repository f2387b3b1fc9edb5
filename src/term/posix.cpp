// posix.cpp: descriptors, the program lookup and exit codes for the runner's Linux files.
#include "term/posix.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/paths.h"

namespace term {

void FileDesc::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

Error sysError(const std::string& what, int err) { return {what + ": " + std::strerror(err)}; }
Error sysError(const std::string& what) { return sysError(what, errno); }

namespace {

// 0 when `p` is a regular file this user may run, else the errno that says why not.
int runnable(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EACCES;
  if (::faccessat(AT_FDCWD, p.c_str(), X_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

}  // namespace

Result<std::filesystem::path> lookPath(const std::string& name, const std::filesystem::path& dir) {
  const std::string head = "exec: \"" + name + "\": ";
  if (name.find('/') != std::string::npos) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(dir / pathOf(name), ec);
    if (ec) return std::unexpected(Error{head + ec.message()});
    if (int err = runnable(p)) return std::unexpected(Error{head + std::strerror(err)});
    return p;
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!name.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view entry = rest.substr(0, colon);
    if (!entry.empty() && entry.front() == '/') {
      std::filesystem::path p = pathOf(entry) / pathOf(name);
      if (runnable(p) == 0) return p;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::unexpected(Error{head + "executable file not found in $PATH"});
}

// glibc 2.36 declares its pidfd wrappers without C linkage, so they cannot be linked from C++.
int pidOpen(int pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidSignal(int pidfd, int sig) {
  return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0));
}

std::int64_t exitCode(int status) {
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace term
