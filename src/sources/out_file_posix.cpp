// out_file_posix.cpp: unpacked files through open, write and fchmod.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sources/out_file.h"

namespace {
Error fileError(const std::filesystem::path& p, int err) { return {p.string() + ": " + std::strerror(err)}; }
}  // namespace

Result<OutFile> OutFile::create(const std::filesystem::path& p, unsigned mode) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode_t(mode));
  if (fd < 0) return std::unexpected(fileError(p, errno));
  return OutFile(fd, p);
}

OutFile::~OutFile() {
  if (fd >= 0) ::close(fd);
}

Failure OutFile::write(const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fileError(p, errno);
    data += w;
    n -= size_t(w);
  }
  return {};
}

Failure OutFile::finish(unsigned mode) {
  // fchmod before the close gives the bits the path-based call after it would, without a lookup.
  int err = ::fchmod(fd, mode_t(mode)) == 0 ? 0 : errno;
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fileError(p, errno);
  if (err != 0) return fileError(p, err);
  return {};
}
