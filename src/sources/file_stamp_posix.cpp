// file_stamp_posix.cpp: stamps from fstatat, without following a link, in nanoseconds.
#include <fcntl.h>
#include <sys/stat.h>

#include "sources/file_stamp.h"

namespace {

// tv_nsec counts forward from tv_sec even before the epoch, so a plain sum keeps the order: -1 s
// and 500,000,000 ns give -500,000,000.
std::int64_t nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::optional<FileStamp> stampAt(int dir, const char* name) {
  struct stat st {};
  // With AT_SYMLINK_NOFOLLOW a link at the last element is looked at itself and then fails
  // S_ISREG; links earlier in the path are still followed.
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // st_mode holds the permission bits as well as the type, so a chmod alone makes the stamp
  // differ.
  return FileStamp{.device = std::uint64_t(st.st_dev),
                   .file = std::uint64_t(st.st_ino),
                   .size = std::uint64_t(st.st_size),
                   .modified = nanoseconds(st.st_mtim),
                   .changed = nanoseconds(st.st_ctim),
                   .mode = std::uint32_t(st.st_mode)};
}

std::optional<FolderId> folderOf(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderId{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

}  // namespace

std::optional<FileStamp> stampOf(const std::filesystem::path& path) { return stampAt(AT_FDCWD, path.c_str()); }

// Looks `name` up through the open descriptor, so the answer holds for that folder even if its
// path has since come to name another one.
std::optional<FileStamp> stampIn(std::intptr_t folder, const std::filesystem::path&, const std::string& name) {
  return stampAt(int(folder), name.c_str());
}

std::optional<FolderId> folderIdOf(const std::filesystem::path& path) {
  struct stat st {};
  // A link to a folder is reported as a link here, which folderOf turns down.
  if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return folderOf(st);
}

std::optional<FolderId> folderIdIn(std::intptr_t folder) {
  struct stat st {};
  if (::fstat(int(folder), &st) != 0) return std::nullopt;
  return folderOf(st);
}
