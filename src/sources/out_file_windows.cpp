// out_file_windows.cpp: unpacked files through the C runtime's wide-path calls; only the owner's
// write bit counts on Windows (it decides whether the file is read-only).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "base/paths.h"
#include "sources/out_file.h"

namespace {
Error fileError(const std::filesystem::path& p, int err) { return {pathText(p) + ": " + std::strerror(err)}; }
int permission(unsigned mode) { return (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD; }
}  // namespace

Result<OutFile> OutFile::create(const std::filesystem::path& p, unsigned mode) {
  int fd = _wopen(p.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT, permission(mode));
  if (fd < 0) return std::unexpected(fileError(p, errno));
  return OutFile(fd, p);
}

OutFile::~OutFile() {
  if (fd >= 0) _close(fd);
}

Failure OutFile::write(const char* data, size_t n) {
  while (n > 0) {
    unsigned part = n > (1u << 30) ? (1u << 30) : unsigned(n);
    int w = _write(fd, data, part);
    if (w < 0) return fileError(p, errno);
    data += w;
    n -= size_t(w);
  }
  return {};
}

Failure OutFile::finish(unsigned mode) {
  int closed = _close(fd);
  fd = -1;
  if (closed != 0) return fileError(p, errno);
  if (_wchmod(p.c_str(), permission(mode)) != 0) return fileError(p, errno);
  return {};
}
