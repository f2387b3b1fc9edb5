// out_file_posix.cpp: folders opened element by element with openat (O_NOFOLLOW), files created
// in them, written with write and given their bits with fchmod.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "base/paths.h"
#include "sources/out_file.h"

namespace fs = std::filesystem;

const size_t longestPath = PATH_MAX;

namespace {

Error fileError(const fs::path& p, int err) { return {pathText(p) + ": " + std::strerror(err)}; }

// What stands at `name` in `dir` when opening it failed with `err`: a link, or the failure itself.
Refusal refusal(int dir, const std::string& name, const fs::path& p, int err) {
  struct stat st {};
  bool link = (err == ELOOP || err == ENOTDIR) && fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
              S_ISLNK(st.st_mode);
  return {fileError(p, err), link};
}

}  // namespace

Result<Folder, Refusal> Folder::root(const fs::path& dest) {
  std::vector<fs::path> missing;
  struct stat st {};
  for (fs::path q = dest; !q.empty() && ::stat(q.c_str(), &st) != 0; q = q.parent_path()) {
    missing.push_back(q);
    if (q == q.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0755) == 0) {
      if (::chmod(it->c_str(), 0755) != 0) return std::unexpected(Refusal{fileError(*it, errno)});
    } else if (errno != EEXIST) {
      return std::unexpected(Refusal{fileError(*it, errno)});
    }
  }
  int fd = ::open(dest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(Refusal{fileError(dest, errno)});
  return Folder(fd, dest);
}

Result<Folder, Refusal> Folder::child(const std::string& name) const {
  const int dir = int(h);
  fs::path at = path() / name;
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir, name.c_str(), flags);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    if (::mkdirat(dir, name.c_str(), 0755) == 0)
      made = true;
    else if (errno != EEXIST)
      return std::unexpected(Refusal{fileError(at, errno)});
    fd = ::openat(dir, name.c_str(), flags);
  }
  if (fd < 0) return std::unexpected(refusal(dir, name, at, errno));
  Folder f(fd, std::move(at));
  // mkdirat took the umask off.
  if (made && ::fchmod(fd, 0755) != 0) return std::unexpected(Refusal{fileError(f.path(), errno)});
  return f;
}

Folder::~Folder() {
  if (h >= 0) ::close(int(h));
}

Result<OutFile, Refusal> OutFile::create(const Folder& in, const std::string& name, unsigned mode) {
  const int dir = int(in.h);
  fs::path at = in.path() / name;
  // Not waiting for a reader should a pipe stand there (O_NONBLOCK means nothing to a plain file);
  // O_TRUNC empties nothing but a plain file.
  int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    mode_t(mode));
  if (fd < 0 && errno == ENXIO) return std::unexpected(Refusal{{pathText(at) + ": not a plain file"}});  // a pipe
  if (fd < 0) return std::unexpected(refusal(dir, name, at, errno));
  OutFile f(fd, std::move(at));
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(Refusal{fileError(f.p, errno)});
  if (!S_ISREG(st.st_mode)) return std::unexpected(Refusal{{pathText(f.p) + ": not a plain file"}});
  return f;
}

OutFile::~OutFile() {
  if (h >= 0) ::close(int(h));
}

Failure OutFile::write(const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(int(h), data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fileError(p, errno);
    data += w;
    n -= size_t(w);
  }
  return {};
}

Failure OutFile::finish(unsigned mode) {
  // fchmod before the close gives the bits the path-based call after it would, without a lookup.
  int err = ::fchmod(int(h), mode_t(mode)) == 0 ? 0 : errno;
  int closed = ::close(int(h));
  h = -1;
  if (closed != 0) return fileError(p, errno);
  if (err != 0) return fileError(p, err);
  return {};
}
