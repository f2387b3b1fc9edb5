// open_file_posix.cpp: stdio and open(2) take UTF-8 names as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/open_file.h"

namespace {
// Works on files through stdio and descriptors, each opened close-on-exec. sysError reads errno,
// so it must run before another call can change it.
Error sysError(const std::string& what) { return {what + ": " + std::strerror(errno)}; }
}  // namespace

FilePtr openFile(const std::string& path, const char* mode) {
  // The added "e" asks for close-on-exec: "rb" becomes "rbe".
  return FilePtr(std::fopen(path.c_str(), (std::string(mode) + "e").c_str()));
}

int createNew(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool appendFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // A short write counts as failure, but the bytes already appended stay in the file.
  bool whole = ::write(fd, data.data(), data.size()) == ssize_t(data.size());
  ::close(fd);
  return whole;
}

Failure writeNewFile(const std::string& path, std::string_view bytes, unsigned mode) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return sysError("remove " + path);
  // Mode 0600 keeps other users out until fchmod sets the final bits.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return sysError("create " + path);
  Failure failed;
  // The bits asked for, whatever the process's umask.
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) failed = sysError("chmod " + path);
  // A write may take only part: if 4 of 10 bytes go in, the next asks for 6 from offset 4.
  for (std::size_t done = 0; !failed && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = sysError("write " + path);
    else
      done += static_cast<std::size_t>(n);
  }
  // A close error is reported only when no earlier step failed, so the first cause is kept.
  if (::close(fd) != 0 && !failed) failed = sysError("close " + path);
  return failed;
}
