// out_file_posix.cpp: folders opened element by element with openat (O_NOFOLLOW), files created
// in them (or beside the file they replace, renamed over it at the end), written with write and
// given their bits with fchmod.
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
  return Folder(fd, dest, !missing.empty());
}

Result<Folder, Refusal> Folder::child(const std::string& name) const {
  const int dir = int(h);
  fs::path at = path() / name;
  constexpr int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir, name.c_str(), flags);
  bool created = false;
  if (fd < 0 && errno == ENOENT) {
    if (::mkdirat(dir, name.c_str(), 0755) == 0) created = true;
    else if (errno != EEXIST)
      return std::unexpected(Refusal{fileError(at, errno)});
    fd = ::openat(dir, name.c_str(), flags);
  }
  if (fd < 0) return std::unexpected(refusal(dir, name, at, errno));
  Folder f(fd, std::move(at), created);
  // mkdirat took the umask off.
  if (created && ::fchmod(fd, 0755) != 0) return std::unexpected(Refusal{fileError(f.path(), errno)});
  return f;
}

Folder::~Folder() {
  if (h >= 0) ::close(int(h));
}

std::optional<std::string> Folder::linkTarget(const std::string& name) const {
  std::string target(PATH_MAX, '\0');
  ssize_t n = ::readlinkat(int(h), name.c_str(), target.data(), target.size());
  if (n < 0 || size_t(n) == target.size()) return std::nullopt;
  target.resize(size_t(n));
  return target;
}

Result<OutFile, Refusal> OutFile::create(const Folder& in, const std::string& name, unsigned mode,
                                         const Folder* staging) {
  const int dir = int(in.h);
  fs::path at = in.path() / name;
  // O_EXCL: a new file is written in place; anything already there is looked at first.
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir, name.c_str(), flags, mode_t(mode));
  if (fd >= 0) return OutFile(fd, std::move(at), in, in, name, {});
  if (errno != EEXIST) return std::unexpected(Refusal{fileError(at, errno)});
  struct stat st {};
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return std::unexpected(Refusal{fileError(at, errno)});
  if (S_ISLNK(st.st_mode)) return std::unexpected(Refusal{fileError(at, ELOOP), true});
  if (!S_ISREG(st.st_mode)) return std::unexpected(Refusal{{pathText(at) + ": not a plain file"}});
  const Folder& stage = staging != nullptr ? *staging : in;
  for (int tries = 0; tries < 100; ++tries) {
    std::string temp = tempLeaf();
    fd = ::openat(int(stage.h), temp.c_str(), flags, mode_t(mode));
    if (fd >= 0) return OutFile(fd, std::move(at), in, stage, name, std::move(temp));
    if (errno != EEXIST) return std::unexpected(Refusal{fileError(stage.path() / temp, errno)});
  }
  return std::unexpected(Refusal{fileError(at, EEXIST)});
}

OutFile::~OutFile() {
  if (h >= 0) ::close(int(h));
  if (!temp.empty()) ::unlinkat(int(stage->h), temp.c_str(), 0);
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
  if (temp.empty()) return {};
  // rename takes the name over whatever stands there, a link included, and follows nothing.
  if (::renameat(int(stage->h), temp.c_str(), int(in->h), name.c_str()) == 0) {
    temp.clear();
    return {};
  }
  if (errno != EXDEV || stage == in) return fileError(p, errno);
  return copyBeside();
}

Failure OutFile::copyBeside() {
  const int staged = int(stage->h);
  const std::string note = noteOf(temp), beside = tempLeaf();
  const fs::path besidePath = in->path() / beside;
  constexpr int fresh = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  };
  struct Unnote {
    int dir;
    const std::string& note;
    ~Unnote() { ::unlinkat(dir, note.c_str(), 0); }
  };
  // The note first: a kill after it leaves a file that the clean-up finds.
  Closer noted{::openat(staged, note.c_str(), fresh, 0644)};
  if (noted.fd < 0) return fileError(stage->path() / note, errno);
  Unnote unnote{staged, note};
  const std::string where = pathText(besidePath);
  if (::write(noted.fd, where.data(), where.size()) != ssize_t(where.size()))
    return fileError(stage->path() / note, errno);
  Closer from{::openat(staged, temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  struct stat st {};
  if (from.fd < 0 || ::fstat(from.fd, &st) != 0) return fileError(stage->path() / temp, errno);
  int fd = ::openat(int(in->h), beside.c_str(), fresh, st.st_mode & 0777);
  if (fd < 0) return fileError(besidePath, errno);
  // A replacement of its own, in the same folder: removed again on any failure.
  OutFile copy(fd, p, *in, *in, name, beside);
  std::vector<char> buf(64 * 1024);
  for (;;) {
    ssize_t n = ::read(from.fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fileError(stage->path() / temp, errno);
    if (n == 0) break;
    if (auto e = copy.write(buf.data(), size_t(n))) return e;
  }
  return copy.finish(st.st_mode & 0777);
}
